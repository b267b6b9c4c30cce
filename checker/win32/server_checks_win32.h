#pragma once

#include <string>

#include "checker/check_report.h"

// Runs every check of the server in folder (with a trailing separator or
// without) against the contract the client relies on, reporting each as it
// is decided. Every process it starts has ended when it returns.
void RunServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report);

#pragma once

#include <string>

#include "checker/check_report.h"

// Checks who owns the server's pipe, as the client will judge it: the
// account that started the server, which is the checker's own, and reports
// the owner by name.
void CheckPipeOwner(const std::wstring& pipe_name, CheckReport& report);

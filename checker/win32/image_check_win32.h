#pragma once

#include <string>

#include "checker/check_report.h"

// Reads the headers of the server's executable at path (as the start would
// run it) and reports kRuleGuiProgram: a program, not a library, of the
// Windows GUI subsystem, for which processor.
void CheckProgramImage(const std::u16string& path, CheckReport& report);

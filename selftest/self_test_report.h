#pragma once

#include <string>
#include <vector>

#include "selftest/program_result.h"

// What vqSelfTest prints and the plain-text report it writes
// (selftest-report.txt).

// One line for a program's run:
//   "PASS  unit_tests  412 tests, 3 skipped  3.1 s"
//   "FAIL  client_wine_tests  88 tests, 2 failed  41.0 s"
//   "HUNG  stress_wine_tests  did not end within its time limit of 180 s"
// with the processes it left running ("; 1 process it left running ended:
// vqPipeServer.exe") and the runner's note, if any.
std::string ProgramLine(const ProgramResult& result);

// "vqSelfTest: 12 test programs, 1100 tests: all passed (7 skipped)" or
// "... : 2 failed in 1 program, 7 skipped".
std::string SummaryLine(const std::vector<ProgramResult>& results);

// The report: the header lines (the bundle, the system, the date), each
// program's line, the skipped cases with their reasons (the rows that this
// system does not enforce among them), each failed case with its
// explanation, and the output of every program that did not pass.
std::string ReportText(const std::vector<std::string>& header, const std::vector<ProgramResult>& results);

// The text with CR LF line ends, as the report file is written (Notepad
// before Windows 10 shows a file of bare line feeds as one line).
std::string WithCrLf(const std::string& text);

// True when every program passed (and there was at least one).
bool AllPassed(const std::vector<ProgramResult>& results);

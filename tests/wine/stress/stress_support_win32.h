#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "wine_test_support_win32.h"

// What the stress and fault tests need beyond the client tests' harness:
// the processes of one executable that are still running, the lines of the
// records split into fields, the texts a test logger was handed, and clocks.

// The ids of the running processes whose executable is exe_path (compared
// without regard to case or slashes). Processes that have ended but are still
// listed are left out.
std::vector<DWORD> RunningProcessesOf(const std::wstring& exe_path);

// The ids of the running processes whose executable lies in folder (a path
// with a trailing backslash).
std::vector<DWORD> RunningProcessesIn(const std::wstring& folder);

// The names of the files in folder (with a trailing backslash) that match
// pattern ("x_*.txt"), sorted.
std::vector<std::wstring> FileNamesIn(const std::wstring& folder, const std::wstring& pattern);

// The lines of a record file, each split at its blanks.
std::vector<std::vector<std::string>> ReadRecordFields(const std::wstring& path);

// The texts that a recording test logger was handed, in order.
std::vector<std::wstring> LoggedTexts(const std::wstring& texts_file);

// Milliseconds since an arbitrary start, for timings printed by the tests.
ULONGLONG NowMs();

// The exit code as the tests print it: unsigned, and signed in brackets.
std::string DescribeExitCode(DWORD code);

// A wide text with every unit above U+007F shown as '?', for printing.
std::string Printable(const std::wstring& text);

// As StartProgram, but the process's first thread waits until it is resumed
// (ResumeThread on info.thread), so that many processes can be let go at
// nearly the same moment.
StartedProcess StartSuspended(const std::wstring& program, const std::wstring& arguments,
                              const std::wstring& directory);

// Ends the process of that id with TerminateProcess and waits up to
// timeout_ms for it. True when it has ended.
bool KillProcess(DWORD process_id, DWORD timeout_ms);

#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

// The walk over the running processes: which of them run from a given
// executable or folder, and ending those that a test or a benchmark left.

// Backslashes for slashes, no trailing backslash, 8.3 aliases replaced by
// long names where the path exists, upper-cased as the system's own
// comparison does: paths as the system may report them, made comparable.
std::wstring NormalisedPath(std::wstring path);

// Opens, with access (PROCESS_QUERY_LIMITED_INFORMATION and SYNCHRONIZE
// included), every process other than the caller that is still running and
// whose normalised image path satisfies matches. Processes that cannot be
// opened or named are left out.
std::vector<UniqueHandle> OpenRunningProcessesWhere(DWORD access,
                                                    const std::function<bool(const std::wstring&)>& matches);

// The ids of the running processes whose executable is exe_path (compared
// as normalised paths).
std::vector<DWORD> RunningProcessesOf(const std::wstring& exe_path);

// The ids of the running processes whose executable lies in folder.
std::vector<DWORD> RunningProcessesIn(const std::wstring& folder);

// Every running process whose executable lies in folder: waits up to
// grace_ms for all of them to end by themselves (0: not at all), then
// terminates the rest and waits for each. Returns how many were terminated.
int EndProcessesIn(const std::wstring& folder, DWORD grace_ms);

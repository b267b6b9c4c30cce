#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

// The one walk over the running processes that the Wine tests and the
// benchmarks share: opens, with access (PROCESS_QUERY_LIMITED_INFORMATION and
// SYNCHRONIZE included), every process other than the caller that is still
// running and whose image path, as the system gives it, satisfies matches.
// Processes that cannot be opened or named are left out.
std::vector<UniqueHandle> OpenRunningProcesses(DWORD access,
                                               const std::function<bool(const std::wstring& image)>& matches);

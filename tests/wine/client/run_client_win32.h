#pragma once

#include <windows.h>

#include <string>

#include "tests/wine/support/temp_folder_win32.h"

// Starts the vqPipeClient.exe copied into folder with arguments, in
// directory, and waits up to timeout_ms for it. Its whole exit code, or
// kNotStarted / kDidNotEnd as WaitForExit gives them.
DWORD RunClient(const TempFolder& folder, const std::wstring& arguments, const std::wstring& directory,
                DWORD timeout_ms = 15000);

#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that only vqServerCheck calls: the job that holds the
// servers it starts, the pipe's own description and its server, its own
// folder and the console's text. The calls it shares with the programs go through the
// shared table (platform/win32/win32_calls.h).
#define VQ_CHECKER_CALLS(CALL)      \
  CALL(CreateJobObjectW)            \
  CALL(SetInformationJobObject)     \
  CALL(AssignProcessToJobObject)    \
  CALL(GetNamedPipeInfo)            \
  CALL(GetNamedPipeServerProcessId) \
  CALL(GetCurrentProcessId)         \
  CALL(GetFullPathNameW)            \
  CALL(WideCharToMultiByte)

struct CheckerCalls {
  VQ_CHECKER_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vqServerCheck calls through.
extern CheckerCalls checker_win32;

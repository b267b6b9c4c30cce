#pragma once

#include <windows.h>
// bcrypt.h needs the types of windows.h before it.
#include <bcrypt.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that only vqServerCheck calls: the job that holds the
// servers it starts, the pipe's own description and its server, its own
// folder and whether a path is one, the random bits of its session names and
// the console's text. The calls it shares with the programs go through the
// shared table (platform/win32/win32_calls.h).
#define VQ_CHECKER_CALLS(CALL)      \
  CALL(CreateJobObjectW)            \
  CALL(SetInformationJobObject)     \
  CALL(AssignProcessToJobObject)    \
  CALL(GetNamedPipeInfo)            \
  CALL(GetNamedPipeServerProcessId) \
  CALL(GetCurrentProcessId)         \
  CALL(GetFullPathNameW)            \
  CALL(GetFileAttributesW)          \
  CALL(BCryptGenRandom)             \
  CALL(WideCharToMultiByte)

struct CheckerCalls {
  VQ_CHECKER_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vqServerCheck calls through.
extern CheckerCalls checker_win32;

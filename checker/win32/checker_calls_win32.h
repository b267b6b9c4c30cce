#pragma once

#include <windows.h>
// bcrypt.h needs the types of windows.h before it.
#include <bcrypt.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that only vqServerCheck calls: the pipe's own
// description, whether a path is a file, and the random bits of its session
// names. The calls it shares with the other deliverables (among them the job
// that holds the servers it starts) go through the shared table
// (platform/win32/win32_calls.h, which says the rule).
#define VQ_CHECKER_CALLS(CALL) \
  CALL(GetFileAttributesW)     \
  CALL(BCryptGenRandom)

struct CheckerCalls {
  VQ_CHECKER_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vqServerCheck calls through.
extern CheckerCalls checker_win32;

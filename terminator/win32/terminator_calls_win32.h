#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that only vqKillPID calls: the id of the process it
// watches. The calls it shares with the other deliverables go through the
// shared table (platform/win32/win32_calls.h, which says the rule).
#define VQ_TERMINATOR_CALLS(CALL) CALL(GetProcessId)

struct TerminatorCalls {
  VQ_TERMINATOR_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vqKillPID's Win32 layer calls through.
extern TerminatorCalls terminator_win32;

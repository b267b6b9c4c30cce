#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that only vq_run --load calls, so that a test can swap
// entries to see what the load run hands to the system or to fail a call.
// What it shares with the other deliverables (the job that holds every
// client, the clients' start and end) goes through the shared table
// (platform/win32/win32_calls.h, which says the rule).
#define VQ_LOAD_CALLS(CALL)                             \
  /* a session's run guard, as seen from outside */     \
  CALL(OpenMutexW)                                      \
  /* the clients' ends, as the thread pool sees them */ \
  CALL(RegisterWaitForSingleObject)                     \
  CALL(UnregisterWaitEx)                                \
  CALL(CreateIoCompletionPort)                          \
  CALL(PostQueuedCompletionStatus)                      \
  CALL(GetQueuedCompletionStatus)                       \
  /* the clock */                                       \
  CALL(QueryPerformanceCounter)                         \
  CALL(QueryPerformanceFrequency)

struct LoadCalls {
  VQ_LOAD_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vq_run --load calls through.
extern LoadCalls load_win32;

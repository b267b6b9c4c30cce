#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// Every Win32 function that vq_run --load calls, through a table of its own
// in the manner of platform/win32/win32_calls.h, so that a test can swap
// entries to see what the load run hands to the system or to fail a call.
#define VQ_LOAD_CALLS(CALL)                                \
  CALL(GetLastError)                                       \
  CALL(GetModuleFileNameW)                                 \
  /* the job that holds every client and what it starts */ \
  CALL(CreateJobObjectW)                                   \
  CALL(SetInformationJobObject)                            \
  CALL(AssignProcessToJobObject)                           \
  CALL(TerminateJobObject)                                 \
  /* the clients */                                        \
  CALL(CreateProcessW)                                     \
  CALL(ResumeThread)                                       \
  CALL(TerminateProcess)                                   \
  CALL(WaitForSingleObject)                                \
  CALL(GetExitCodeProcess)                                 \
  /* their ends, as the thread pool sees them */           \
  CALL(RegisterWaitForSingleObject)                        \
  CALL(UnregisterWaitEx)                                   \
  CALL(CreateIoCompletionPort)                             \
  CALL(PostQueuedCompletionStatus)                         \
  CALL(GetQueuedCompletionStatus)                          \
  /* the clock */                                          \
  CALL(QueryPerformanceCounter)                            \
  CALL(QueryPerformanceFrequency)

struct LoadCalls {
  VQ_LOAD_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vq_run --load calls through.
extern LoadCalls load_win32;

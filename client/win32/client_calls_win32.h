#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that only vqPipeClient calls: its message buffers,
// the pipe transaction, the run guard's mutex and the loading of the logging
// library. The calls it shares with the other deliverables go through the
// shared tables (platform/win32/win32_calls.h, which says the rule, and
// platform/win32/pipe_owner_calls_win32.h).
#define VQ_CLIENT_CALLS(CALL)          \
  /* the message buffers */            \
  CALL(VirtualAlloc)                   \
  CALL(VirtualFree)                    \
  /* the exchange and the run guard */ \
  CALL(TransactNamedPipe)              \
  CALL(CreateMutexW)                   \
  /* the logging library's load */     \
  CALL(SetDllDirectoryW)               \
  CALL(GetDllDirectoryW)               \
  CALL(SetThreadErrorMode)

struct ClientCalls {
  VQ_CLIENT_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vqPipeClient's Win32 layer calls through.
extern ClientCalls client_win32;

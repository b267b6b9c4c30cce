#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <sddl.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that tell who serves an opened pipe: its security
// descriptor's owner, the serving process's user, and the names of both.
// A table of their own, so that only the programs that ask (vqPipeClient and
// vqServerCheck) import the security functions; the calls they share with
// the rest go through the shared table (win32_calls.h).
#define VQ_PIPE_OWNER_CALLS(CALL)   \
  CALL(GetSecurityInfo)             \
  CALL(GetNamedPipeServerProcessId) \
  CALL(GetCurrentProcess)           \
  CALL(OpenProcessToken)            \
  CALL(GetTokenInformation)         \
  CALL(EqualSid)                    \
  CALL(IsWellKnownSid)              \
  CALL(LookupAccountSidW)           \
  CALL(ConvertSidToStringSidW)

struct PipeOwnerCalls {
  VQ_PIPE_OWNER_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that the owner queries call through.
extern PipeOwnerCalls pipe_owner_win32;

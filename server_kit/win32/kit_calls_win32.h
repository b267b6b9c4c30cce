#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

namespace vq {

// The Win32 functions that only the server kit calls: serving the pipe on
// threads of its own, and the pipe's security descriptor. The calls it
// shares with the other deliverables go through the shared tables
// (platform/win32/win32_calls.h, which says the rule, and
// platform/win32/token_calls_win32.h).
#define VQ_KIT_CALLS(CALL)           \
  /* the pipe's instances */         \
  CALL(CreateNamedPipeW)             \
  CALL(ConnectNamedPipe)             \
  CALL(DisconnectNamedPipe)          \
  CALL(GetNamedPipeClientProcessId)  \
  CALL(CancelIoEx)                   \
  /* threads and their events */     \
  CALL(CreateThread)                 \
  CALL(SetEvent)                     \
  CALL(ResetEvent)                   \
  /* the pipe's security */          \
  CALL(GetLengthSid)                 \
  CALL(CopySid)                      \
  CALL(CreateWellKnownSid)           \
  CALL(InitializeAcl)                \
  CALL(AddAccessAllowedAce)          \
  CALL(InitializeSecurityDescriptor) \
  CALL(SetSecurityDescriptorOwner)   \
  CALL(SetSecurityDescriptorDacl)

struct KitCalls {
  VQ_KIT_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that the server kit calls through.
extern KitCalls kit_win32;

}  // namespace vq

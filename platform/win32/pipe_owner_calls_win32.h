#pragma once

#include <windows.h>
// After windows.h, which it needs: NTSTATUS and RtlNtStatusToDosError.
#include <winternl.h>

#include "platform/win32/call_table_win32.h"

// The native functions that read a handle's owner and a token's user
// (documented with the Windows Driver Kit). They are ntdll.dll's, which every
// process has loaded from its first instruction: the Win32 functions that
// wrap them (GetSecurityInfo, OpenProcessToken, GetTokenInformation,
// EqualSid) live in advapi32.dll, whose load alone would cost every client
// run measurably.
extern "C" {
NTSYSAPI NTSTATUS NTAPI NtQuerySecurityObject(HANDLE handle, SECURITY_INFORMATION information,
                                              PSECURITY_DESCRIPTOR descriptor, ULONG length,
                                              PULONG length_needed);
NTSYSAPI NTSTATUS NTAPI RtlGetOwnerSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID* owner,
                                                      PBOOLEAN owner_defaulted);
NTSYSAPI NTSTATUS NTAPI NtOpenProcessToken(HANDLE process, ACCESS_MASK access, PHANDLE token);
NTSYSAPI NTSTATUS NTAPI NtQueryInformationToken(HANDLE token, TOKEN_INFORMATION_CLASS information_class,
                                                PVOID information, ULONG length, PULONG return_length);
NTSYSAPI BOOLEAN NTAPI RtlEqualSid(PSID a, PSID b);
}

// The functions that tell who serves an opened pipe: its security
// descriptor's owner and the serving process's user. Both vqPipeClient and
// vqServerCheck call them, yet they are a table of their own and not entries
// of the shared one (win32_calls.h), as a deliberate exception to its rule:
// they are ntdll.dll's, which vqKillPID, vq_run, vqSelfTest and the kit's
// servers do not import, and the linker takes this table's object only into
// the programs that call through it. The calls they share with the rest go
// through the shared table, and an account's name is looked up in
// advapi32.dll, loaded through that table, only when an account is to be
// named.
#define VQ_PIPE_OWNER_CALLS(CALL)     \
  CALL(NtQuerySecurityObject)         \
  CALL(RtlGetOwnerSecurityDescriptor) \
  CALL(NtOpenProcessToken)            \
  CALL(NtQueryInformationToken)       \
  CALL(RtlEqualSid)                   \
  CALL(RtlNtStatusToDosError)

struct PipeOwnerCalls {
  VQ_PIPE_OWNER_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that the owner queries call through.
extern PipeOwnerCalls pipe_owner_win32;

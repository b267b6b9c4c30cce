#pragma once

#include <windows.h>

#include "support/pipe_account.h"

// Which accounts a query names: the client names only the account it
// refuses (a name can take the system a round trip to a domain controller,
// and advapi32.dll's load), the checker every owner it reports.
enum class AccountNaming { kOthersOnly, kAll };

// The owner of the pipe's security descriptor, read through the open handle
// (NtQuerySecurityObject with OWNER_SECURITY_INFORMATION, what
// GetSecurityInfo does for a kernel object; the handle needs READ_CONTROL,
// which GENERIC_READ includes), told apart against this process's own user
// (its token's TokenUser). kNone where the system answers without an owner;
// kFailed with the system's error code when a query fails.
PipeAccount QueryPipeOwner(HANDLE pipe, AccountNaming naming);

// The user of the process that serves the pipe (GetNamedPipeServerProcessId,
// OpenProcess with PROCESS_QUERY_LIMITED_INFORMATION, its token's
// TokenUser). kFailed with the system's code when any step fails, which it
// does on Windows for a process of another user, whose token this process may
// not read.
PipeAccount QueryPipeServerUser(HANDLE pipe, AccountNaming naming);

#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// The functions that read the process's own token: the server kit's pipe
// security (the user it lets in) and vqSelfTest's report (whether it runs
// elevated). A table of their own and not entries of the shared one
// (win32_calls.h), as a deliberate exception to its rule: they live in
// advapi32.dll, which vqPipeClient and vqKillPID do not import (the client
// loads it only to name the account of a pipe it refuses), and the linker
// takes this table's object only into the programs that call through it.
#define VQ_TOKEN_CALLS(CALL) \
  CALL(OpenProcessToken)     \
  CALL(GetTokenInformation)

struct TokenCalls {
  VQ_TOKEN_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that the token queries call through.
extern TokenCalls token_win32;

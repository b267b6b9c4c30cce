#pragma once

// Fakes for the owner queries' table (platform/win32/pipe_owner_calls_win32.h)
// and the calls of the shared table that they make, scripted by one
// OwnerWorld, with the lines that the queries must write into the trace.

#include <windows.h>

#include "fake_calls_win32.h"
#include "platform/win32/pipe_owner_calls_win32.h"

inline constexpr DWORD kFakeServerProcessId = 0x1234;

// Who owns the fake pipe and who serves it. An error other than
// ERROR_SUCCESS fails that step with it (a native call with a status that
// RtlNtStatusToDosError turns into it).
struct OwnerWorld {
  PSID descriptor_owner = kOwnUserSid;  // null: the system keeps no owner
  DWORD descriptor_error = ERROR_SUCCESS;
  PSID server_user = kOwnUserSid;
  DWORD server_process_id_error = ERROR_SUCCESS;
  DWORD open_process_error = ERROR_SUCCESS;
  DWORD server_token_error = ERROR_SUCCESS;
  DWORD own_token_error = ERROR_SUCCESS;
  bool advapi_loads = true;
  DWORD lookup_error = ERROR_SUCCESS;  // LookupAccountSidW; the account is then named by its SID's text
};

// Swaps every entry of the owner table for a recording fake of world, with
// OpenProcess, GetNamedPipeServerProcessId, GetCurrentProcess,
// LoadLibraryExW, GetProcAddress and FreeLibrary of the shared table, for the
// rest of its life.
class FakeOwnerCalls {
 public:
  explicit FakeOwnerCalls(const OwnerWorld& world);
  ~FakeOwnerCalls();
  FakeOwnerCalls(const FakeOwnerCalls&) = delete;
  FakeOwnerCalls& operator=(const FakeOwnerCalls&) = delete;

 private:
  PipeOwnerCalls real_;
};

// The name that the fake LookupAccountSidW gives the other user.
inline constexpr wchar_t kOtherUserDomain[] = L"OTHERPC";
inline constexpr wchar_t kOtherUserName[] = L"mallory";

// The lines the queries write: the descriptor's owner (the query alone, or
// with the owner taken out of its answer); a token's user; the
// classification of a SID against the own user's; the name of a refused
// account; the serving process's user up to its classification; the
// conversion of a failed native call's status.
Lines QuerySecurity();
Lines GetOwner();
Lines ReadTokenUser(HANDLE process, HANDLE token);
Lines OpenTokenRefused(HANDLE process, DWORD error);
Lines ClassifyAs(PSID sid);
Lines NameAccount(PSID sid, bool advapi_loads);
Lines ServerProcessUserUpToClassify();
Lines CloseServerProcess();
Lines StatusToError(DWORD error);

// a then b.
Lines Then(Lines a, const Lines& b);

/*
 * Stands in for the native and Win32 calls that find a pipe's owner and the user of its serving
 * process: each fake writes its call into the trace and answers from one file-level OwnerWorld.
 * The FakeOwnerCalls constructor copies the test's script into that world and fills entries of two
 * tables, pipe_owner_win32 and win32. The functions after it build the trace lines a test expects
 * from the same labels and fake handles, with short sequences joined into longer ones by Then. A
 * fake and its line builder must therefore be changed together, or the comparison fails.
 */
#include "fake_owner_calls_win32.h"

#include <cstring>
#include <string>

#include "platform/win32/win32_calls.h"

namespace {

// The fakes are plain function pointers and can carry no state of their own, so the script lives
// here. A second FakeOwnerCalls would overwrite it for the first.
OwnerWorld world;

constexpr ULONG kOwnerDescriptorBytes = 256;
// The real call puts the SID into the same buffer behind the TOKEN_USER, so the size has to leave
// room for the longest SID.
constexpr ULONG kTokenUserBytes = sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE;
// A failed native call's status carries the Win32 code it stands for.
constexpr DWORD kFailedStatus = 0xC0000000;

// The two top bits make the status negative, which is how callers recognise failure. Error 5
// becomes 0xC0000005, and the RtlNtStatusToDosError fake masks those bits off to get 5 again.
NTSTATUS FailedWith(DWORD error) { return static_cast<NTSTATUS>(kFailedStatus | error); }

// Neither SID may be null. The counts are compared first so that one length fits both: 8 bytes of
// fixed head plus 4 for each sub-authority, which is 16 bytes for a SID with two.
bool SameSid(const void* a, const void* b) {
  const auto* x = static_cast<const FakeSid*>(a);
  const auto* y = static_cast<const FakeSid*>(b);
  return x->sub_authority_count == y->sub_authority_count &&
         std::memcmp(x, y, 8 + 4 * static_cast<std::size_t>(x->sub_authority_count)) == 0;
}

// A SID in the trace by the name of the test's SID of the same content, so
// that the layer's own copies of the well-known SIDs render as the test's.
std::string SidName(const void* sid) {
  for (const void* known : {kOwnUserSid, kOtherUserSid, kLocalSystemSid, kAdministratorsSid}) {
    if (SameSid(sid, known)) return Render(known);
  }
  return "unknown SID";
}

BOOL WINAPI FakeLookupAccountSid(LPCWSTR system, PSID sid, LPWSTR name, LPDWORD name_units, LPWSTR domain,
                                 LPDWORD domain_units, PSID_NAME_USE use) {
  // Recorded before the counts are overwritten below, so the trace shows the capacities passed in.
  // On success they hold the lengths without terminator, 7 for the name and 7 for the domain.
  Record("LookupAccountSidW", system, sid, Label{"name"}, *name_units, Label{"domain"}, *domain_units,
         Label{use != nullptr ? "&use" : "null"});
  if (world.lookup_error != ERROR_SUCCESS) return FailWith(world.lookup_error, FALSE);
  std::wcscpy(name, kOtherUserName);
  std::wcscpy(domain, kOtherUserDomain);
  *name_units = static_cast<DWORD>(std::wcslen(kOtherUserName));
  *domain_units = static_cast<DWORD>(std::wcslen(kOtherUserDomain));
  *use = SidTypeUser;
  return TRUE;
}

NTSTATUS FakeQueryInformationToken(HANDLE token, TOKEN_INFORMATION_CLASS kind, PVOID buffer, ULONG size,
                                   PULONG needed) {
  Record("NtQueryInformationToken", token, static_cast<DWORD>(kind),
         Label{buffer != nullptr ? "buffer" : "null"}, size, Label{needed != nullptr ? "&needed" : "null"});
  // Checked before anything is copied, so a buffer too small for the structure is never written
  // to.
  if (kind != TokenUser || size < sizeof(TOKEN_USER)) return FailedWith(ERROR_INSUFFICIENT_BUFFER);
  TOKEN_USER user{};
  // Any token but the server's counts as the own user's. The SID pointer leads to the test's own
  // SID, not into the caller's buffer.
  user.User.Sid = token == kFakeServerToken ? world.server_user : kOwnUserSid;
  std::memcpy(buffer, &user, sizeof(user));
  return 0;
}

}  // namespace

// The initializer list copies the owner table into real_ before the body replaces its first entry;
// the destructor relies on that copy.
FakeOwnerCalls::FakeOwnerCalls(const OwnerWorld& scripted) : real_(pipe_owner_win32) {
  world = scripted;
  pipe_owner_win32.NtQuerySecurityObject = [](HANDLE handle, SECURITY_INFORMATION information,
                                              PSECURITY_DESCRIPTOR descriptor, ULONG length,
                                              PULONG needed) -> NTSTATUS {
    Record("NtQuerySecurityObject", handle, information, Label{descriptor != nullptr ? "descriptor" : "null"},
           length, Label{needed != nullptr ? "&needed" : "null"});
    // Success leaves the descriptor unwritten. Its content does not matter, because the next fake
    // takes the owner from the world and not from the descriptor.
    if (world.descriptor_error != ERROR_SUCCESS) return FailedWith(world.descriptor_error);
    return 0;
  };
  // A null descriptor_owner is still a successful call, which hands out a null owner.
  pipe_owner_win32.RtlGetOwnerSecurityDescriptor = [](PSECURITY_DESCRIPTOR descriptor, PSID* owner,
                                                      PBOOLEAN defaulted) -> NTSTATUS {
    Record("RtlGetOwnerSecurityDescriptor", Label{descriptor != nullptr ? "descriptor" : "null"},
           Label{owner != nullptr ? "&owner" : "null"}, Label{defaulted != nullptr ? "&defaulted" : "null"});
    *owner = world.descriptor_owner;
    *defaulted = FALSE;
    return 0;
  };
  pipe_owner_win32.NtOpenProcessToken = [](HANDLE process, ACCESS_MASK access, PHANDLE token) -> NTSTATUS {
    Record("NtOpenProcessToken", process, access, Label{token != nullptr ? "&token" : "null"});
    // The process handle picks both the error and the token, so one side can fail alone: with only
    // server_token_error set, opening kFakeProcess is refused while kFakeCurrentProcess still
    // yields kFakeOwnToken.
    const bool own = process == kFakeCurrentProcess;
    const DWORD error = own ? world.own_token_error : world.server_token_error;
    if (error != ERROR_SUCCESS) return FailedWith(error);
    *token = own ? kFakeOwnToken : kFakeServerToken;
    return 0;
  };
  pipe_owner_win32.NtQueryInformationToken = &FakeQueryInformationToken;
  pipe_owner_win32.RtlEqualSid = [](PSID a, PSID b) -> BOOLEAN {
    Record("RtlEqualSid", Label{SidName(a).c_str()}, Label{SidName(b).c_str()});
    return SameSid(a, b) ? TRUE : FALSE;
  };
  pipe_owner_win32.RtlNtStatusToDosError = [](NTSTATUS status) -> ULONG {
    // Undoes FailedWith: 0xC0000005 & 0x3FFFFFFF is 5, and the trace reads "status of 5".
    const DWORD error = static_cast<DWORD>(status) & ~kFailedStatus;
    Record("RtlNtStatusToDosError", Label{("status of " + std::to_string(error)).c_str()});
    return error;
  };
  win32.GetNamedPipeServerProcessId = [](HANDLE pipe, PULONG process_id) -> BOOL {
    Record("GetNamedPipeServerProcessId", pipe, Label{process_id != nullptr ? "&process_id" : "null"});
    if (world.server_process_id_error != ERROR_SUCCESS) return FailWith(world.server_process_id_error, FALSE);
    *process_id = kFakeServerProcessId;
    return TRUE;
  };
  win32.GetCurrentProcess = []() -> HANDLE {
    Record("GetCurrentProcess");
    return kFakeCurrentProcess;
  };
  win32.OpenProcess = [](DWORD access, BOOL inherit, DWORD process_id) -> HANDLE {
    Record("OpenProcess", access, inherit, process_id);
    if (world.open_process_error != ERROR_SUCCESS) return FailWith(world.open_process_error, HANDLE{nullptr});
    return kFakeProcess;
  };
  win32.LoadLibraryExW = [](LPCWSTR name, HANDLE file, DWORD flags) -> HMODULE {
    Record("LoadLibraryExW", name, file, flags);
    return world.advapi_loads ? kFakeLibrary : FailWith(ERROR_INVALID_PARAMETER, HMODULE{nullptr});
  };
  win32.GetProcAddress = [](HMODULE module, LPCSTR name) -> FARPROC {
    Record("GetProcAddress", module, name);
    // Whatever name is asked for, the lookup fake is returned; a wrong name shows only in the
    // trace. The cast goes through a generic function pointer type because the two signatures
    // differ.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FakeLookupAccountSid));
  };
  win32.FreeLibrary = [](HMODULE module) -> BOOL {
    Record("FreeLibrary", module);
    return TRUE;
  };
}

FakeOwnerCalls::~FakeOwnerCalls() { pipe_owner_win32 = real_; }

Lines QuerySecurity() {
  return {CallLine("NtQuerySecurityObject", kFakePipe, static_cast<DWORD>(OWNER_SECURITY_INFORMATION),
                   Label{"descriptor"}, kOwnerDescriptorBytes, Label{"&needed"})};
}

Lines GetOwner() {
  return Then(QuerySecurity(), {CallLine("RtlGetOwnerSecurityDescriptor", Label{"descriptor"},
                                         Label{"&owner"}, Label{"&defaulted"})});
}

// The lines of a successful read, with the token closed last. GetCurrentProcess comes first only
// for the own process, since the server's handle comes from OpenProcess.
Lines ReadTokenUser(HANDLE process, HANDLE token) {
  Lines lines{CallLine("NtOpenProcessToken", process, static_cast<DWORD>(TOKEN_QUERY), Label{"&token"}),
              CallLine("NtQueryInformationToken", token, static_cast<DWORD>(TokenUser), Label{"buffer"},
                       kTokenUserBytes, Label{"&needed"}),
              CallLine("CloseHandle", token)};
  if (process == kFakeCurrentProcess) lines.insert(lines.begin(), CallLine("GetCurrentProcess"));
  return lines;
}

// A refused open hands out no token, so neither a query nor a CloseHandle follows, only the
// conversion of the status.
Lines OpenTokenRefused(HANDLE process, DWORD error) {
  Lines lines{CallLine("NtOpenProcessToken", process, static_cast<DWORD>(TOKEN_QUERY), Label{"&token"})};
  if (process == kFakeCurrentProcess) lines.insert(lines.begin(), CallLine("GetCurrentProcess"));
  return Then(lines, StatusToError(error));
}

// Comparisons stop at the first match: one for the own user, two for LocalSystem, three for
// Administrators or anyone else. The early returns compare pointers, so sid must be the test's own
// constant and not a copy of it.
Lines ClassifyAs(PSID sid) {
  const std::string name = SidName(sid);
  Lines lines = ReadTokenUser(kFakeCurrentProcess, kFakeOwnToken);
  lines.push_back(CallLine("RtlEqualSid", Label{name.c_str()}, Label{"own user SID"}));
  if (sid == kOwnUserSid) return lines;
  lines.push_back(CallLine("RtlEqualSid", Label{name.c_str()}, Label{"LocalSystem SID"}));
  if (sid == kLocalSystemSid) return lines;
  lines.push_back(CallLine("RtlEqualSid", Label{name.c_str()}, Label{"Administrators SID"}));
  return lines;
}

Lines NameAccount(PSID sid, bool advapi_loads) {
  Lines lines{
      CallLine("LoadLibraryExW", L"advapi32.dll", nullptr, static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32))};
  // A library that did not load is neither searched nor freed.
  if (!advapi_loads) return lines;
  lines.push_back(CallLine("GetProcAddress", kFakeLibrary, "LookupAccountSidW"));
  lines.push_back(CallLine("LookupAccountSidW", nullptr, sid, Label{"name"}, DWORD{256}, Label{"domain"},
                           DWORD{256}, Label{"&use"}));
  lines.push_back(CallLine("FreeLibrary", kFakeLibrary));
  return lines;
}

// Closing the process handle is not among these lines; CloseServerProcess gives that one
// separately.
Lines ServerProcessUserUpToClassify() {
  return Then({CallLine("GetNamedPipeServerProcessId", kFakePipe, Label{"&process_id"}),
               CallLine("OpenProcess", static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION), FALSE,
                        kFakeServerProcessId)},
              ReadTokenUser(kFakeProcess, kFakeServerToken));
}

Lines CloseServerProcess() { return {CallLine("CloseHandle", kFakeProcess)}; }

// Takes the Win32 code, not the status, and must build the same text as the fake does.
Lines StatusToError(DWORD error) {
  return {CallLine("RtlNtStatusToDosError", Label{("status of " + std::to_string(error)).c_str()})};
}

// Taking a by value leaves the caller's lines unchanged and lets temporaries be chained.
Lines Then(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

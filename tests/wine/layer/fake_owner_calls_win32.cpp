#include "fake_owner_calls_win32.h"

#include <cstring>
#include <string>

#include "platform/win32/win32_calls.h"

namespace {

OwnerWorld world;
wchar_t sid_text[64];

constexpr DWORD kTokenUserBytes = sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE;

BOOL FakeGetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size,
                             PDWORD needed) {
  Record("GetTokenInformation", token, static_cast<DWORD>(kind), Label{buffer != nullptr ? "buffer" : "null"},
         size, Label{needed != nullptr ? "&needed" : "null"});
  if (kind != TokenUser || size < sizeof(TOKEN_USER)) return FailWith(ERROR_INSUFFICIENT_BUFFER, FALSE);
  TOKEN_USER user{};
  user.User.Sid = token == kFakeServerToken ? world.server_user : kOwnUserSid;
  std::memcpy(buffer, &user, sizeof(user));
  return TRUE;
}

}  // namespace

FakeOwnerCalls::FakeOwnerCalls(const OwnerWorld& scripted) : real_(pipe_owner_win32) {
  world = scripted;
  pipe_owner_win32.GetSecurityInfo = [](HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION information,
                                        PSID* owner, PSID* group, PACL* dacl, PACL* sacl,
                                        PSECURITY_DESCRIPTOR* descriptor) -> DWORD {
    Record("GetSecurityInfo", handle, static_cast<DWORD>(type), information,
           Label{owner != nullptr ? "&owner" : "null"}, group, dacl, sacl,
           Label{descriptor != nullptr ? "&descriptor" : "null"});
    if (world.descriptor_error != ERROR_SUCCESS) return world.descriptor_error;
    *owner = world.descriptor_owner;
    *descriptor = kFakeDescriptor;
    return ERROR_SUCCESS;
  };
  pipe_owner_win32.GetNamedPipeServerProcessId = [](HANDLE pipe, PULONG process_id) -> BOOL {
    Record("GetNamedPipeServerProcessId", pipe, Label{process_id != nullptr ? "&process_id" : "null"});
    if (world.server_process_id_error != ERROR_SUCCESS) return FailWith(world.server_process_id_error, FALSE);
    *process_id = kFakeServerProcessId;
    return TRUE;
  };
  pipe_owner_win32.GetCurrentProcess = []() -> HANDLE {
    Record("GetCurrentProcess");
    return kFakeCurrentProcess;
  };
  pipe_owner_win32.OpenProcessToken = [](HANDLE process, DWORD access, PHANDLE token) -> BOOL {
    Record("OpenProcessToken", process, access, Label{token != nullptr ? "&token" : "null"});
    const bool own = process == kFakeCurrentProcess;
    const DWORD error = own ? world.own_token_error : world.server_token_error;
    if (error != ERROR_SUCCESS) return FailWith(error, FALSE);
    *token = own ? kFakeOwnToken : kFakeServerToken;
    return TRUE;
  };
  pipe_owner_win32.GetTokenInformation = &FakeGetTokenInformation;
  pipe_owner_win32.EqualSid = [](PSID a, PSID b) -> BOOL {
    Record("EqualSid", a, b);
    return a == b;
  };
  pipe_owner_win32.IsWellKnownSid = [](PSID sid, WELL_KNOWN_SID_TYPE type) -> BOOL {
    Record("IsWellKnownSid", sid, static_cast<DWORD>(type));
    return (sid == kLocalSystemSid && type == WinLocalSystemSid) ||
           (sid == kAdministratorsSid && type == WinBuiltinAdministratorsSid);
  };
  pipe_owner_win32.LookupAccountSidW = [](LPCWSTR system, PSID sid, LPWSTR name, LPDWORD name_units,
                                          LPWSTR domain, LPDWORD domain_units, PSID_NAME_USE use) -> BOOL {
    Record("LookupAccountSidW", system, sid, Label{"name"}, *name_units, Label{"domain"}, *domain_units,
           Label{use != nullptr ? "&use" : "null"});
    if (world.lookup_error != ERROR_SUCCESS) return FailWith(world.lookup_error, FALSE);
    std::wcscpy(name, kOtherUserName);
    std::wcscpy(domain, kOtherUserDomain);
    *name_units = static_cast<DWORD>(std::wcslen(kOtherUserName));
    *domain_units = static_cast<DWORD>(std::wcslen(kOtherUserDomain));
    *use = SidTypeUser;
    return TRUE;
  };
  pipe_owner_win32.ConvertSidToStringSidW = [](PSID sid, LPWSTR* text) -> BOOL {
    Record("ConvertSidToStringSidW", sid, Label{text != nullptr ? "&text" : "null"});
    std::wcscpy(sid_text, kOtherUserSidText);
    *text = sid_text;
    return TRUE;
  };
  win32.OpenProcess = [](DWORD access, BOOL inherit, DWORD process_id) -> HANDLE {
    Record("OpenProcess", access, inherit, process_id);
    if (world.open_process_error != ERROR_SUCCESS) return FailWith(world.open_process_error, HANDLE{nullptr});
    return kFakeProcess;
  };
  win32.LocalFree = [](HLOCAL memory) -> HLOCAL {
    const char* freed = memory == sid_text ? "SID text" : memory == kFakeDescriptor ? "descriptor" : "other";
    Record("LocalFree", Label{freed});
    return nullptr;
  };
}

FakeOwnerCalls::~FakeOwnerCalls() { pipe_owner_win32 = real_; }

Lines GetOwner() {
  return {CallLine("GetSecurityInfo", kFakePipe, static_cast<DWORD>(SE_KERNEL_OBJECT),
                   static_cast<DWORD>(OWNER_SECURITY_INFORMATION), Label{"&owner"}, nullptr, nullptr, nullptr,
                   Label{"&descriptor"})};
}

Lines FreeDescriptor() { return {CallLine("LocalFree", Label{"descriptor"})}; }

Lines ReadTokenUser(HANDLE process, HANDLE token) {
  Lines lines{CallLine("OpenProcessToken", process, static_cast<DWORD>(TOKEN_QUERY), Label{"&token"}),
              CallLine("GetTokenInformation", token, static_cast<DWORD>(TokenUser), Label{"buffer"},
                       kTokenUserBytes, Label{"&needed"}),
              CallLine("CloseHandle", token)};
  if (process == kFakeCurrentProcess) lines.insert(lines.begin(), CallLine("GetCurrentProcess"));
  return lines;
}

Lines ClassifyAs(PSID sid) {
  Lines lines = ReadTokenUser(kFakeCurrentProcess, kFakeOwnToken);
  lines.push_back(CallLine("EqualSid", sid, kOwnUserSid));
  if (sid == kOwnUserSid) return lines;
  lines.push_back(CallLine("IsWellKnownSid", sid, static_cast<DWORD>(WinLocalSystemSid)));
  if (sid == kLocalSystemSid) return lines;
  lines.push_back(CallLine("IsWellKnownSid", sid, static_cast<DWORD>(WinBuiltinAdministratorsSid)));
  return lines;
}

Lines NameAccount(PSID sid, bool by_sid_text) {
  Lines lines{CallLine("LookupAccountSidW", nullptr, sid, Label{"name"}, DWORD{256}, Label{"domain"},
                       DWORD{256}, Label{"&use"})};
  if (!by_sid_text) return lines;
  lines.push_back(CallLine("ConvertSidToStringSidW", sid, Label{"&text"}));
  lines.push_back(CallLine("LocalFree", Label{"SID text"}));
  return lines;
}

Lines ServerProcessUserUpToClassify() {
  return Then({CallLine("GetNamedPipeServerProcessId", kFakePipe, Label{"&process_id"}),
               CallLine("OpenProcess", static_cast<DWORD>(PROCESS_QUERY_LIMITED_INFORMATION), FALSE,
                        kFakeServerProcessId)},
              ReadTokenUser(kFakeProcess, kFakeServerToken));
}

Lines CloseServerProcess() { return {CallLine("CloseHandle", kFakeProcess)}; }

Lines Then(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

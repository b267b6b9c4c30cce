#include "platform/win32/pipe_owner_win32.h"

#include <string>

#include "platform/win32/pipe_owner_calls_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

// A relative security descriptor with its owner alone: its header and the
// largest SID, with room to spare.
constexpr ULONG kOwnerDescriptorBytes = 256;

// A token's user: TOKEN_USER and the largest SID, so one call fills it.
struct TokenUserBuffer {
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  };
};

// The two well-known accounts the client trusts besides its own user, as
// their SIDs are laid out (winnt.h: SECURITY_NT_AUTHORITY 5): S-1-5-18 and
// S-1-5-32-544.
struct WellKnownSid {
  BYTE revision;
  BYTE sub_authority_count;
  BYTE authority[6];
  DWORD sub_authority[2];
};
const WellKnownSid kLocalSystem{SID_REVISION, 1, {0, 0, 0, 0, 0, 5}, {SECURITY_LOCAL_SYSTEM_RID, 0}};
const WellKnownSid kAdministrators{
    SID_REVISION, 2, {0, 0, 0, 0, 0, 5}, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};

PipeAccount Failed(DWORD error) {
  return PipeAccount{AccountQuery::kFailed, AccountKind::kOther, u"", error};
}
// A native call failed when its status is negative (warnings and
// information are not failures); its Win32 code is what the report gives.
DWORD ErrorOf(NTSTATUS status) { return pipe_owner_win32.RtlNtStatusToDosError(status); }

// The user of the process's token; the system's code, 0 when it was read.
DWORD ReadTokenUser(HANDLE process, TokenUserBuffer& buffer) {
  HANDLE opened = nullptr;
  NTSTATUS status = pipe_owner_win32.NtOpenProcessToken(process, TOKEN_QUERY, &opened);
  if (status < 0) return ErrorOf(status);
  const UniqueHandle token(opened);
  ULONG needed = 0;
  status = pipe_owner_win32.NtQueryInformationToken(token.Get(), TokenUser, buffer.bytes,
                                                    sizeof(buffer.bytes), &needed);
  return status < 0 ? ErrorOf(status) : 0;
}

// "S-1-5-21-...", read from the SID's documented layout.
std::u16string SidText(PSID sid) {
  const auto* bytes = static_cast<const BYTE*>(sid);
  unsigned long long authority = 0;
  for (int i = 2; i < 8; ++i) authority = authority << 8 | bytes[i];
  std::wstring text = L"S-" + std::to_wstring(bytes[0]) + L"-" + std::to_wstring(authority);
  const auto* sub_authorities = reinterpret_cast<const DWORD*>(bytes + 8);
  for (BYTE i = 0; i < bytes[1]; ++i) text += L"-" + std::to_wstring(sub_authorities[i]);
  return std::u16string(AsUtf16(text.c_str()), text.size());
}

using LookupAccountSidFunction = BOOL(WINAPI*)(LPCWSTR, PSID, LPWSTR, LPDWORD, LPWSTR, LPDWORD,
                                               PSID_NAME_USE);

// "DOMAIN\user" through LookupAccountSidW, from advapi32.dll loaded for it
// from the system folder; the SID's text where that cannot be had (an
// account of a domain it cannot reach, a system that refuses the load).
std::u16string AccountName(PSID sid) {
  const HMODULE advapi = win32.LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (advapi == nullptr) return SidText(sid);
  std::u16string text;
  // Through void (*)(), the one cast between function types that the
  // compilers accept without a warning.
  const auto lookup = reinterpret_cast<LookupAccountSidFunction>(
      reinterpret_cast<void (*)()>(win32.GetProcAddress(advapi, "LookupAccountSidW")));
  wchar_t name[256];
  wchar_t domain[256];
  DWORD name_units = 256;
  DWORD domain_units = 256;
  SID_NAME_USE use = SidTypeUnknown;
  if (lookup != nullptr && lookup(nullptr, sid, name, &name_units, domain, &domain_units, &use)) {
    text = ToUtf16(domain, domain_units);
    if (!text.empty()) text += u'\\';
    text += ToUtf16(name, name_units);
  } else {
    text = SidText(sid);
  }
  win32.FreeLibrary(advapi);
  return text;
}

// The account of sid, told apart against this process's own user.
PipeAccount Classify(PSID sid, AccountNaming naming) {
  TokenUserBuffer own;
  const DWORD error = ReadTokenUser(win32.GetCurrentProcess(), own);
  if (error != 0) return Failed(error);
  PipeAccount account{AccountQuery::kFound, AccountKind::kOther, u"", 0};
  if (pipe_owner_win32.RtlEqualSid(sid, own.user.User.Sid)) {
    account.kind = AccountKind::kOwnUser;
  } else if (pipe_owner_win32.RtlEqualSid(sid, const_cast<WellKnownSid*>(&kLocalSystem))) {
    account.kind = AccountKind::kLocalSystem;
  } else if (pipe_owner_win32.RtlEqualSid(sid, const_cast<WellKnownSid*>(&kAdministrators))) {
    account.kind = AccountKind::kAdministrators;
  }
  if (naming == AccountNaming::kAll || account.kind == AccountKind::kOther) account.name = AccountName(sid);
  return account;
}

}  // namespace

PipeAccount QueryPipeOwner(HANDLE pipe, AccountNaming naming) {
  union {
    SECURITY_DESCRIPTOR_RELATIVE header;
    BYTE bytes[kOwnerDescriptorBytes];
  } descriptor{};
  ULONG needed = 0;
  NTSTATUS status = pipe_owner_win32.NtQuerySecurityObject(pipe, OWNER_SECURITY_INFORMATION, descriptor.bytes,
                                                           sizeof(descriptor.bytes), &needed);
  if (status < 0) return Failed(ErrorOf(status));
  PSID owner = nullptr;
  BOOLEAN defaulted = FALSE;
  status = pipe_owner_win32.RtlGetOwnerSecurityDescriptor(descriptor.bytes, &owner, &defaulted);
  if (status < 0) return Failed(ErrorOf(status));
  if (owner == nullptr) return PipeAccount{AccountQuery::kNone, AccountKind::kOther, u"", 0};
  return Classify(owner, naming);
}

PipeAccount QueryPipeServerUser(HANDLE pipe, AccountNaming naming) {
  ULONG process_id = 0;
  if (!win32.GetNamedPipeServerProcessId(pipe, &process_id)) return Failed(win32.GetLastError());
  const UniqueHandle process(win32.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return Failed(win32.GetLastError());
  TokenUserBuffer server;
  const DWORD error = ReadTokenUser(process.Get(), server);
  if (error != 0) return Failed(error);
  return Classify(server.user.User.Sid, naming);
}

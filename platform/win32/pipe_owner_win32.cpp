#include "platform/win32/pipe_owner_win32.h"

#include <string>

#include "platform/win32/pipe_owner_calls_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

// Memory that a security call gives out for LocalFree.
class LocalMemory {
 public:
  LocalMemory() = default;
  LocalMemory(const LocalMemory&) = delete;
  LocalMemory& operator=(const LocalMemory&) = delete;
  ~LocalMemory() {
    if (memory_ != nullptr) win32.LocalFree(memory_);
  }
  // Where the call writes the address.
  PSECURITY_DESCRIPTOR* DescriptorSlot() { return &memory_; }
  LPWSTR* TextSlot() { return reinterpret_cast<LPWSTR*>(&memory_); }
  const wchar_t* Text() const { return static_cast<const wchar_t*>(memory_); }

 private:
  void* memory_ = nullptr;
};

// A token's user: TOKEN_USER and the largest SID, so one call fills it.
struct TokenUserBuffer {
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  };
};

PipeAccount Failed(DWORD error) {
  return PipeAccount{AccountQuery::kFailed, AccountKind::kOther, u"", error};
}

// The user of the token; false with the system's code in GetLastError.
bool ReadTokenUser(HANDLE process, TokenUserBuffer& buffer) {
  HANDLE opened = nullptr;
  if (!pipe_owner_win32.OpenProcessToken(process, TOKEN_QUERY, &opened)) return false;
  const UniqueHandle token(opened);
  DWORD needed = 0;
  return pipe_owner_win32.GetTokenInformation(token.Get(), TokenUser, buffer.bytes, sizeof(buffer.bytes),
                                              &needed) != FALSE;
}

// "DOMAIN\user", or the SID's text where the system cannot name it (an
// account of a domain it cannot reach), or a word that says neither could be
// read.
std::u16string AccountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD name_units = 256;
  DWORD domain_units = 256;
  SID_NAME_USE use = SidTypeUnknown;
  if (pipe_owner_win32.LookupAccountSidW(nullptr, sid, name, &name_units, domain, &domain_units, &use)) {
    std::u16string text = ToUtf16(domain, domain_units);
    if (!text.empty()) text += u'\\';
    return text + ToUtf16(name, name_units);
  }
  LocalMemory text;
  if (pipe_owner_win32.ConvertSidToStringSidW(sid, text.TextSlot())) {
    return AsUtf16(text.Text());
  }
  return u"an account whose name and SID could not be read";
}

// The account of sid, told apart against this process's own user.
PipeAccount Classify(PSID sid, AccountNaming naming) {
  TokenUserBuffer own;
  if (!ReadTokenUser(pipe_owner_win32.GetCurrentProcess(), own)) return Failed(win32.GetLastError());
  PipeAccount account{AccountQuery::kFound, AccountKind::kOther, u"", 0};
  if (pipe_owner_win32.EqualSid(sid, own.user.User.Sid)) {
    account.kind = AccountKind::kOwnUser;
  } else if (pipe_owner_win32.IsWellKnownSid(sid, WinLocalSystemSid)) {
    account.kind = AccountKind::kLocalSystem;
  } else if (pipe_owner_win32.IsWellKnownSid(sid, WinBuiltinAdministratorsSid)) {
    account.kind = AccountKind::kAdministrators;
  }
  if (naming == AccountNaming::kAll || account.kind == AccountKind::kOther) account.name = AccountName(sid);
  return account;
}

}  // namespace

PipeAccount QueryPipeOwner(HANDLE pipe, AccountNaming naming) {
  PSID owner = nullptr;
  LocalMemory descriptor;
  // Returns the error code itself rather than leaving it for GetLastError.
  const DWORD status =
      pipe_owner_win32.GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                                       nullptr, nullptr, descriptor.DescriptorSlot());
  if (status != ERROR_SUCCESS) return Failed(status);
  if (owner == nullptr) return PipeAccount{AccountQuery::kNone, AccountKind::kOther, u"", 0};
  return Classify(owner, naming);
}

PipeAccount QueryPipeServerUser(HANDLE pipe, AccountNaming naming) {
  ULONG process_id = 0;
  if (!pipe_owner_win32.GetNamedPipeServerProcessId(pipe, &process_id)) return Failed(win32.GetLastError());
  const UniqueHandle process(win32.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  if (!process) return Failed(win32.GetLastError());
  TokenUserBuffer server;
  if (!ReadTokenUser(process.Get(), server)) return Failed(win32.GetLastError());
  return Classify(server.user.User.Sid, naming);
}

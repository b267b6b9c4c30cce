#include "server_kit/win32/pipe_security_win32.h"

#include "platform/win32/token_calls_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_calls.h"
#include "server_kit/win32/kit_calls_win32.h"

namespace vq {

namespace {

bool ReadProcessUser(std::vector<unsigned char>& sid) {
  HANDLE raw = nullptr;
  if (!token_win32.OpenProcessToken(win32.GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const UniqueHandle token(raw);
  DWORD size = 0;
  token_win32.GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> buffer(size);
  if (!token_win32.GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
  const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  sid.assign(kit_win32.GetLengthSid(user), 0);
  return kit_win32.CopySid(static_cast<DWORD>(sid.size()), sid.data(), user) != FALSE;
}

bool WellKnown(WELL_KNOWN_SID_TYPE type, std::vector<unsigned char>& sid) {
  DWORD size = SECURITY_MAX_SID_SIZE;
  sid.assign(size, 0);
  if (!kit_win32.CreateWellKnownSid(type, nullptr, sid.data(), &size)) return false;
  sid.resize(size);
  return true;
}

}  // namespace

bool OwnUserPipeSecurity::Build() {
  if (!ReadProcessUser(user_) || !WellKnown(WinLocalSystemSid, system_) ||
      !WellKnown(WinBuiltinAdministratorsSid, administrators_)) {
    return false;
  }
  const std::vector<unsigned char>* sids[] = {&user_, &system_, &administrators_};
  DWORD acl_size = sizeof(ACL);
  for (const auto* sid : sids) acl_size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sid->size();
  acl_.assign(acl_size, 0);
  auto* acl = reinterpret_cast<ACL*>(acl_.data());
  if (!kit_win32.InitializeAcl(acl, acl_size, ACL_REVISION)) return false;
  for (const auto* sid : sids) {
    if (!kit_win32.AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS,
                                       const_cast<unsigned char*>(sid->data()))) {
      return false;
    }
  }
  // The owner is the server's own user, named here rather than left to the
  // token's default owner, which is the Administrators group for an elevated
  // administrator and, under Wine, the user's primary group: a client
  // writes its request only to a pipe of its own user, LocalSystem or the
  // Administrators group.
  if (!kit_win32.InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !kit_win32.SetSecurityDescriptorOwner(&descriptor_, user_.data(), FALSE) ||
      !kit_win32.SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
    return false;
  }
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
  return true;
}

}  // namespace vq

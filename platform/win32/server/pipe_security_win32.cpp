/*
 * Builds pipe security attributes whose access list grants full access to three SIDs: the
 * process's user, the local system and the administrators group. Build gathers the SIDs first
 * because their lengths size the list. The attributes then point to the descriptor and the
 * descriptor to the list, so the object must stay in place while they are used.
 */
#include "platform/win32/server/pipe_security_win32.h"

#include "platform/win32/unique_handle.h"

namespace {

bool ReadProcessUser(std::vector<unsigned char>& sid) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  const UniqueHandle token(raw);
  DWORD size = 0;
  // With no buffer this call fails but reports the size needed, so only size is checked.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return false;
  std::vector<unsigned char> buffer(size);
  if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return false;
  const PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  // User.Sid points into buffer, which is gone on return, hence the copy.
  sid.assign(GetLengthSid(user), 0);
  return CopySid(static_cast<DWORD>(sid.size()), sid.data(), user) != FALSE;
}

bool WellKnown(WELL_KNOWN_SID_TYPE type, std::vector<unsigned char>& sid) {
  DWORD size = SECURITY_MAX_SID_SIZE;
  sid.assign(size, 0);
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return false;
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
  // An ACE's last DWORD is already the start of its SID, so it is not counted twice: a 12-byte SID
  // takes 12 - 4 + 12 = 20 bytes.
  for (const auto* sid : sids) acl_size += sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + sid->size();
  acl_.assign(acl_size, 0);
  auto* acl = reinterpret_cast<ACL*>(acl_.data());
  if (!InitializeAcl(acl, acl_size, ACL_REVISION)) return false;
  for (const auto* sid : sids) {
    if (!AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, const_cast<unsigned char*>(sid->data()))) {
      return false;
    }
  }
  if (!InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE)) {
    return false;
  }
  attributes_.nLength = sizeof(attributes_);
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
  return true;
}

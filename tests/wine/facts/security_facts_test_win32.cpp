// The rows about the security of the server kit's pipe.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "fact_row_win32.h"
#include "platform/win32/unique_handle.h"

namespace {

constexpr DWORD kOpenWaitMs = 5000;

// The SID of this process's user.
std::vector<unsigned char> ProcessUser() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const UniqueHandle token(raw);
  DWORD size = 0;
  // This call is meant to fail: with no buffer it only reports the size needed. If size stays 0,
  // the function returns an empty vector.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, buffer.data(), size, &size)) return {};
  const PSID user = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  // User.Sid points into buffer, so the SID's bytes are copied out before buffer is destroyed.
  return std::vector<unsigned char>(static_cast<unsigned char*>(user),
                                    static_cast<unsigned char*>(user) + GetLengthSid(user));
}

std::vector<unsigned char> WellKnown(WELL_KNOWN_SID_TYPE type) {
  std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = SECURITY_MAX_SID_SIZE;
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  // Cut to the real length, because the SIDs are later compared as whole vectors and unused bytes
  // at the end would make equal ones differ.
  sid.resize(size);
  return sid;
}

std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "?";
  const std::string narrow = Narrow(text);
  // ConvertSidToStringSidW allocates the text, and its caller has to release it with LocalFree.
  LocalFree(text);
  return narrow;
}

// Opens the kit's pipe, waiting while every instance is taken.
UniqueHandle OpenKitPipe(const std::wstring& pipe, DWORD access, DWORD& error) {
  const ULONGLONG start = GetTickCount64();
  while (true) {
    UniqueHandle opened(OpenPipeAsClient(pipe, access));
    error = opened ? 0 : GetLastError();
    // Only a busy pipe is tried again. The time is checked after an attempt, so there is at least
    // one, and running out of time returns an empty handle with error still ERROR_PIPE_BUSY.
    if (opened || error != ERROR_PIPE_BUSY || GetTickCount64() - start > kOpenWaitMs) return opened;
    // The result is not needed: another client may take the free instance first, so only the next
    // open tells.
    WaitNamedPipeW(pipe.c_str(), 100);
  }
}

// The DACL's entries as "allow <SID> <mask>" (or what else they are), in order.
std::string DescribeDacl(const ACL* dacl,
                         std::vector<std::pair<std::vector<unsigned char>, DWORD>>& allowed) {
  // A null DACL grants everything, whereas one with no entries grants nothing; the latter goes on
  // and gives "0 entries:".
  if (dacl == nullptr) return "no DACL (everyone has every right)";
  std::string text = std::to_string(dacl->AceCount) + " entries:";
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &ace)) continue;
    const auto* header = static_cast<ACE_HEADER*>(ace);
    // Other kinds are named in the text but not added to allowed, so the caller notices them as a
    // difference between the two counts.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      text += " (type " + std::to_string(header->AceType) + ")";
      continue;
    }
    auto* allow = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    // The SID is stored inside the entry itself and SidStart is merely its first part;
    // GetLengthSid gives its real length.
    const PSID sid = &allow->SidStart;
    char mask[16];
    std::snprintf(mask, sizeof(mask), "0x%08lX", static_cast<unsigned long>(allow->Mask));
    text +=
        " allow " + SidText(sid) + " " + mask + ((header->AceFlags & INHERITED_ACE) != 0 ? " inherited" : "");
    allowed.emplace_back(std::vector<unsigned char>(static_cast<unsigned char*>(sid),
                                                    static_cast<unsigned char*>(sid) + GetLengthSid(sid)),
                         allow->Mask);
  }
  return text;
}

TEST(WindowsFacts, KitPipeCarriesTheDescriptorItAskedFor) {
  const Fact fact{
      "the server kit's pipe carries the DACL it was created with, read back with GetSecurityInfo: "
      "full access for the server's user, SYSTEM and the administrators, nothing for anyone else",
      true};
  const std::wstring session = UniqueName(L"DACL");
  KitServer kit(session);
  ASSERT_TRUE(kit.Serving());
  DWORD error = 0;
  // READ_CONTROL is the right that reading the DACL takes; no data is exchanged over this handle.
  const UniqueHandle pipe = OpenKitPipe(kit.Pipe(), READ_CONTROL, error);
  ASSERT_TRUE(pipe) << ErrorText(error);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetSecurityInfo(pipe.Get(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                     nullptr, &dacl, nullptr, &descriptor);
  Observation observation;
  if (read != ERROR_SUCCESS) {
    observation.seen = "GetSecurityInfo failed with " + ErrorText(read);
  } else {
    std::vector<std::pair<std::vector<unsigned char>, DWORD>> allowed;
    observation.seen = DescribeDacl(dacl, allowed);
    const std::vector<std::vector<unsigned char>> expected = {ProcessUser(), WellKnown(WinLocalSystemSid),
                                                              WellKnown(WinBuiltinAdministratorsSid)};
    // Checks both counts: three entries of which one denies give an AceCount of 3 but only two in
    // allowed. The order of the entries does not matter.
    bool all_expected =
        dacl != nullptr && dacl->AceCount == expected.size() && allowed.size() == expected.size();
    for (const auto& [sid, mask] : allowed) {
      all_expected = all_expected && mask == FILE_ALL_ACCESS &&
                     std::find(expected.begin(), expected.end(), sid) != expected.end();
    }
    observation.holds = all_expected;
    // dacl points into descriptor, so this comes after its last use.
    LocalFree(descriptor);
  }
  ReportFact(fact, observation);
}

// Opens the pipe on a thread of its own that impersonates token; the error,
// 0 when it opened.
DWORD OpenImpersonating(HANDLE token, const std::wstring& pipe) {
  DWORD error = 0;
  const BoundedThread impersonating([&] {
    // A null thread means the calling one. Doing this on a separate thread keeps the test's own
    // thread under its normal token.
    if (!SetThreadToken(nullptr, token)) {
      error = GetLastError();
      return;
    }
    const UniqueHandle opened = OpenKitPipe(pipe, GENERIC_READ | GENERIC_WRITE, error);
    RevertToSelf();
  });
  // The value is taken while impersonating still exists, so this relies on the thread's work being
  // over once BoundedThread's constructor has returned.
  return error;
}

// The token's group of that SID is present (enabled or not).
bool HasGroup(HANDLE token, const std::vector<unsigned char>& sid) {
  DWORD size = 0;
  GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenGroups, buffer.data(), size, &size)) return false;
  const auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    if (EqualSid(groups->Groups[i].Sid, const_cast<unsigned char*>(sid.data()))) return true;
  }
  return false;
}

TEST(WindowsFacts, KitPipeRefusesAClientWithoutTheUsersSid) {
  const Fact fact{
      "a client of the same user whose token lacks the user's SID (a restricted token with the user "
      "and the administrators deny-only) is refused the server kit's pipe; the same client with its "
      "whole token is let in",
      false};
  const std::wstring session = UniqueName(L"TOKEN");
  KitServer kit(session);
  ASSERT_TRUE(kit.Serving());
  HANDLE raw = nullptr;
  // raw is reused for every token below; each handle passes to a UniqueHandle before the next call
  // overwrites it. TOKEN_DUPLICATE is needed to derive the other tokens.
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &raw))
      << ErrorText(GetLastError());
  const UniqueHandle own(raw);
  std::vector<unsigned char> user = ProcessUser();
  std::vector<unsigned char> administrators = WellKnown(WinBuiltinAdministratorsSid);
  // The entries point into user and administrators, so both vectors have to stay alive and
  // unchanged until CreateRestrictedToken returns.
  std::vector<SID_AND_ATTRIBUTES> disabled = {{user.data(), 0}};
  if (HasGroup(own.Get(), administrators)) disabled.push_back({administrators.data(), 0});
  // The SIDs listed become deny-only: they still match entries that deny but no longer ones that
  // allow.
  ASSERT_TRUE(CreateRestrictedToken(own.Get(), 0, static_cast<DWORD>(disabled.size()), disabled.data(), 0,
                                    nullptr, 0, nullptr, &raw))
      << ErrorText(GetLastError());
  const UniqueHandle restricted(raw);
  // SetThreadToken takes only an impersonation token, and restricting a primary token gives
  // another primary one.
  ASSERT_TRUE(DuplicateToken(restricted.Get(), SecurityImpersonation, &raw)) << ErrorText(GetLastError());
  const UniqueHandle restricted_impersonation(raw);
  // The whole token takes the same route, so the disabled SIDs are the only difference between the
  // two attempts.
  ASSERT_TRUE(DuplicateToken(own.Get(), SecurityImpersonation, &raw)) << ErrorText(GetLastError());
  const UniqueHandle whole_impersonation(raw);

  const DWORD restricted_error = OpenImpersonating(restricted_impersonation.Get(), kit.Pipe());
  const DWORD whole_error = OpenImpersonating(whole_impersonation.Get(), kit.Pipe());
  Observation observation;
  // Asks for exactly this error, so that a pipe that is busy or gone does not pass for a refusal.
  observation.holds = restricted_error == ERROR_ACCESS_DENIED && whole_error == 0;
  observation.seen =
      "with the restricted token: " +
      (restricted_error == 0 ? std::string("opened") : "refused with " + ErrorText(restricted_error)) +
      "; with the whole token: " +
      (whole_error == 0 ? std::string("opened") : "refused with " + ErrorText(whole_error));
  ReportFact(fact, observation);
}

}  // namespace

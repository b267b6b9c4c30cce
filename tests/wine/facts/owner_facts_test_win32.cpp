// The row about the owner of the client's pipe: a pipe that another account
// created gets no request.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "client/win32/client_platform_win32.h"
#include "fact_row_win32.h"
#include "platform/win32/unique_handle.h"
#include "tests/wine/support/squatted_pipe_win32.h"

namespace {

constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kBoundMs = 10000;

// Enables the privilege to give what this process creates another owner,
// where its token holds it (an administrator's does), for the row's time.
class RestorePrivilege {
 public:
  // Every early return leaves enabled_ false, so a token that could not be opened or a privilege
  // that could not be looked up makes the destructor change nothing.
  RestorePrivilege() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
    token_ = UniqueHandle(raw);
    TOKEN_PRIVILEGES wanted{};
    wanted.PrivilegeCount = 1;
    wanted.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (!LookupPrivilegeValueW(nullptr, SE_RESTORE_NAME, &wanted.Privileges[0].Luid)) return;
    DWORD size = sizeof(previous_);
    // AdjustTokenPrivileges returns TRUE even when the token does not hold the privilege and then
    // sets ERROR_NOT_ALL_ASSIGNED, so only ERROR_SUCCESS counts as enabled. previous_ receives
    // just what this call changed: if the privilege was on already, it holds no entry and the
    // destructor leaves it on.
    enabled_ = AdjustTokenPrivileges(token_.Get(), FALSE, &wanted, sizeof(previous_), &previous_, &size) &&
               GetLastError() == ERROR_SUCCESS;
  }
  ~RestorePrivilege() {
    if (enabled_) AdjustTokenPrivileges(token_.Get(), FALSE, &previous_, 0, nullptr, nullptr);
  }
  RestorePrivilege(const RestorePrivilege&) = delete;
  RestorePrivilege& operator=(const RestorePrivilege&) = delete;

  bool Enabled() const { return enabled_; }

 private:
  UniqueHandle token_;
  TOKEN_PRIVILEGES previous_{};
  bool enabled_ = false;
};

TEST(WindowsFacts, PipeOfAnotherOwnerGetsNoRequest) {
  const Fact fact{
      "a pipe created with another account (LocalService) as its owner is refused by the client before it "
      "writes its request",
      true};
  std::vector<unsigned char> other = WellKnownSid(WinLocalServiceSid);
  ASSERT_FALSE(other.empty()) << ErrorText(GetLastError());

  // Must stand before the pipe: the privilege has to be on when the foreign owner is set, and
  // reverse destruction turns it off only after squatted is gone.
  const RestorePrivilege privilege;
  const std::wstring name = UniqueName(L"OWNER");
  SquattedPipe squatted(PipePath(name), other.data());
  if (!squatted.Created()) {
    GTEST_SKIP() << "not enforced by this system: a pipe owned by another account could not be created here ("
                 << ErrorText(squatted.Error()) << (privilege.Enabled() ? "" : ", without SeRestorePrivilege")
                 << "); run as an administrator to show it";
  }
  // The client's thread writes these two by reference, so they are declared outside the block and
  // read only after it, when BoundedThread's destructor has joined.
  PipeCallResult called;
  PipeOwnerCheck owner_check;
  bool request_came = false;
  {
    const BoundedThread client([&] {
      const std::u16string pipe = u"\\\\.\\pipe\\" + std::u16string(name.begin(), name.end());
      std::vector<char> request(kMessageBytes, '\0');
      std::vector<char> reply(kMessageBytes, '\0');
      called = Win32ClientPlatform(GetModuleHandleW(nullptr))
                   .CallPipe(pipe.c_str(), request.data(), kMessageBytes, reply.data(), kMessageBytes, 1000,
                             owner_check);
    });
    request_came = squatted.RequestCame();
    // The destructor joins without a bound, so a client still busy after 10 s has its pipe closed
    // first.
    if (!client.Ended(kBoundMs)) squatted.Close();
  }

  Observation observation;
  // Both halves are needed. A call that fails for another reason brings no request either, but
  // leaves owner_refused false and so does not pass the row.
  observation.holds = called.owner_refused && !request_came;
  observation.seen = "created with the owner " + SidText(other.data()) + ", the system keeps " +
                     squatted.OwnerKept() + "; the client ";
  if (called.owner_refused) {
    // The refusal can rest on the serving process's user or on the pipe's owner; the row accepts
    // either and reports which one it was.
    observation.seen +=
        "refused " +
        std::string(owner_check.RefusedServerProcessUser() ? "the serving process's user "
                                                           : "the pipe's owner ") +
        Narrow(std::wstring(owner_check.Refused().name.begin(), owner_check.Refused().name.end()));
  } else {
    observation.seen +=
        called.succeeded ? "sent its request and had its reply" : "failed with " + ErrorText(called.error);
  }
  observation.seen += request_came ? "; a request came" : "; no request came";
  ReportFact(fact, observation);
}

}  // namespace

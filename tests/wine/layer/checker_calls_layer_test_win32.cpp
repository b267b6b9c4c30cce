// vqServerCheck's own table of calls, swapped: a system that gives no random
// bits still gets the checker a session name, made from the time and its
// process id as the checks promise. Wine always gives random bits, so only
// a fake can show the other branch. The server's start fails here, so no
// process is started and the checks end at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "checker/check_report.h"
#include "checker/session_name.h"
#include "checker/win32/checker_calls_win32.h"
#include "checker/win32/server_checks_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

constexpr ULONGLONG kFakeTicks = 0x12345;
constexpr DWORD kFakeProcessId = 0x678;

// What the fakes saw.
struct Seen {
  int random_requests = 0;
  std::wstring first_command_line;
};

Seen seen;

class CheckerTableSwap : public testing::Test {
 protected:
  CheckerTableSwap() {
    seen = Seen();
    checker_win32.BCryptGenRandom = [](BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG) -> NTSTATUS {
      ++seen.random_requests;
      return static_cast<NTSTATUS>(0xC0000001L);  // STATUS_UNSUCCESSFUL
    };
    win32.GetTickCount64 = [] { return kFakeTicks; };
    win32.GetCurrentProcessId = [] { return kFakeProcessId; };
    win32.CreateProcessW = [](LPCWSTR, LPWSTR command_line, LPSECURITY_ATTRIBUTES, LPSECURITY_ATTRIBUTES,
                              BOOL, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION) -> BOOL {
      if (seen.first_command_line.empty()) seen.first_command_line = command_line;
      ::SetLastError(ERROR_FILE_NOT_FOUND);
      return FALSE;
    };
  }
  ~CheckerTableSwap() override {
    checker_win32 = real_checker_;
    win32 = real_;
  }
  CheckerTableSwap(const CheckerTableSwap&) = delete;
  CheckerTableSwap& operator=(const CheckerTableSwap&) = delete;

 private:
  const CheckerCalls real_checker_ = checker_win32;
  const Win32Calls real_ = win32;
};

TEST_F(CheckerTableSwap, WithoutRandomBitsTheSessionIsMadeFromTheTimeAndTheProcessId) {
  CheckReport report([](const std::string&) {});
  RunServerChecks(L"C:\\vq-no-such-folder", CheckerArguments{}, report);
  EXPECT_EQ(1, seen.random_requests);
  const std::u16string session = CheckSessionName((kFakeTicks << 20) ^ kFakeProcessId);
  EXPECT_NE(std::wstring::npos, seen.first_command_line.find(AsWide(session.c_str())))
      << "the server's command line: " << testing::PrintToString(seen.first_command_line);
  EXPECT_GT(report.Failed(), 0) << "a server that cannot start passes no check";
}

}  // namespace

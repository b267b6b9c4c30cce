// vqKillPID for real under Wine: a Windows-side driver starts victims and the
// terminator with CreateProcessW and reads their full 32-bit exit codes. Every
// wait is bounded, so a faulty terminator fails a test instead of hanging it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/win32/unique_handle.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/processes_win32.h"

namespace {

constexpr DWORD kVictimOwnExitCode = 7;  // what the victim returns when it ends by itself
constexpr DWORD kTerminatedExitCode = 0xFFFFFFFF;
constexpr DWORD kTerminatorExitCode = 4294967295;

// A started process; one still running when the test ends is terminated, so
// that no test leaves a process behind for the next.
struct Child {
  UniqueHandle process;
  DWORD id = 0;

  Child() = default;
  Child(Child&&) = default;
  ~Child() {
    if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
      EndProcess(process.Get(), kEndWaitMs);
    }
  }

  // Waits up to milliseconds; true when the process has ended.
  bool EndsWithin(DWORD milliseconds) const {
    return WaitForSingleObject(process.Get(), milliseconds) == WAIT_OBJECT_0;
  }

  DWORD ExitCode() const {
    DWORD code = 0;
    EXPECT_NE(FALSE, GetExitCodeProcess(process.Get(), &code))
        << "GetExitCodeProcess error " << GetLastError();
    return code;
  }
};

// Starts exe of the folder where this program, vqKillPID.exe and the victim
// all are, with arguments; an empty Child when CreateProcessW fails.
Child Start(const std::wstring& exe, const std::wstring& arguments) {
  StartedProcess started = StartProgram(BuildDirectory() + exe, arguments, std::wstring());
  Child child;
  if (!started) {
    ADD_FAILURE() << "CreateProcessW " << Printable(exe) << " error " << started.start_error;
    return child;
  }
  child.process = std::move(started.info.process);
  child.id = started.info.process_id;
  return child;
}

Child StartVictim(DWORD lifetime_ms) { return Start(L"vq_kill_victim.exe", std::to_wstring(lifetime_ms)); }

Child StartTerminator(const std::wstring& options) { return Start(L"vqKillPID.exe", options); }

std::wstring KillPidOption(DWORD id) { return L"/KILL_PID:" + std::to_wstring(id); }

TEST(VqKillPid, TerminatesAtOnceWhenTheTimeOutIsNegative) {
  Child victim = StartVictim(20000);
  ASSERT_TRUE(victim.process);
  Child terminator = StartTerminator(KillPidOption(victim.id) + L" /KILL_PID_TIMEOUT:-5");
  ASSERT_TRUE(terminator.process);

  ASSERT_TRUE(victim.EndsWithin(5000)) << "the victim was not terminated";
  EXPECT_EQ(kTerminatedExitCode, victim.ExitCode());
  ASSERT_TRUE(terminator.EndsWithin(5000));
  EXPECT_EQ(kTerminatorExitCode, terminator.ExitCode());
}

TEST(VqKillPid, EndsSoonAfterAVictimThatEndsByItself) {
  Child victim = StartVictim(2000);
  ASSERT_TRUE(victim.process);
  Child terminator = StartTerminator(KillPidOption(victim.id));  // 30 minutes
  ASSERT_TRUE(terminator.process);

  // Still watching while the victim lives.
  ASSERT_FALSE(terminator.EndsWithin(1000)) << "the terminator gave up on a running process";
  ASSERT_TRUE(victim.EndsWithin(5000));
  const ULONGLONG victim_ended = GetTickCount64();
  ASSERT_TRUE(terminator.EndsWithin(1500)) << "the end of the victim went unnoticed";
  EXPECT_LT(GetTickCount64() - victim_ended, 1500u);
  EXPECT_EQ(kVictimOwnExitCode, victim.ExitCode());  // nothing was terminated
  EXPECT_EQ(kTerminatorExitCode, terminator.ExitCode());
}

TEST(VqKillPid, EndsAtOnceForAnIdentifierThatNamesNoProcess) {
  // Process identifiers here stay far below this one (a multiple of 4, as they are).
  constexpr DWORD kUnusedId = 2147483644;
  HANDLE probe = OpenProcess(SYNCHRONIZE, FALSE, kUnusedId);
  if (probe != nullptr) CloseHandle(probe);
  ASSERT_EQ(nullptr, probe) << "identifier " << kUnusedId << " names a process";

  // The default time-out: a terminator that went on watching after the failed
  // open would wait out at least one 10-second cycle.
  Child terminator = StartTerminator(KillPidOption(kUnusedId));
  ASSERT_TRUE(terminator.process);
  // Well inside the first cycle.
  ASSERT_TRUE(terminator.EndsWithin(5000));
  EXPECT_EQ(kTerminatorExitCode, terminator.ExitCode());
}

// Windows, and Wine, ignore the two low bits of an identifier when they open a
// process: the victim's identifier plus 1 or plus 3 opens the victim itself.
// Those identifiers name no process, so vqKillPID ends at once, with the
// default time-out too, and terminates nothing.
TEST(VqKillPid, LeavesAloneTheProcessOfANeighbouringIdentifier) {
  Child victim = StartVictim(20000);
  ASSERT_TRUE(victim.process);
  ASSERT_EQ(0u, victim.id % 4) << "an identifier Windows would not give";
  for (const DWORD offset : {1, 3}) {
    for (const wchar_t* timeout : {L"", L" /KILL_PID_TIMEOUT:-5"}) {
      const std::wstring options = KillPidOption(victim.id + offset) + timeout;
      SCOPED_TRACE(std::string(options.begin(), options.end()));
      Child terminator = StartTerminator(options);
      ASSERT_TRUE(terminator.process);
      ASSERT_TRUE(terminator.EndsWithin(5000)) << "it watched a process of another identifier";
      EXPECT_EQ(kTerminatorExitCode, terminator.ExitCode());
    }
  }
  EXPECT_FALSE(victim.EndsWithin(0)) << "the victim was terminated";
}

TEST(VqKillPid, EndsAtOnceWithoutAnIdentifierAboveZero) {
  // The victim must survive them all: none of these names it.
  Child victim = StartVictim(20000);
  ASSERT_TRUE(victim.process);
  const std::wstring kOptions[] = {L"", L"/KILL_PID:0 /KILL_PID_TIMEOUT:-5", L"/KILL_PID:-7",
                                   L"/KILL_PID:" + std::to_wstring(victim.id) + L"x /KILL_PID_TIMEOUT:-5"};
  for (const std::wstring& options : kOptions) {
    SCOPED_TRACE(std::string(options.begin(), options.end()));
    Child terminator = StartTerminator(options);
    ASSERT_TRUE(terminator.process);
    ASSERT_TRUE(terminator.EndsWithin(5000));
    EXPECT_EQ(kTerminatorExitCode, terminator.ExitCode());
  }
  EXPECT_FALSE(victim.EndsWithin(0));
}

}  // namespace

// What vqKillPID hands to Windows: the process opened with PROCESS_TERMINATE,
// SYNCHRONIZE and the right to ask its identifier, not inheritable, and with
// PROCESS_TERMINATE alone where a right is refused; the identifier asked of
// each handle; the waits of one cycle each and the last look before the one
// terminate call with its exit code; failures told on the debugger's
// channel. A refused right, a handle of a neighbouring process and a process
// that resists termination come only from a fake here.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fake_calls_win32.h"
#include "options/command_line.h"
#include "options/option_store.h"
#include "terminator/terminator_run.h"
#include "terminator/win32/terminator_platform_win32.h"

namespace {

// A multiple of 4, as Windows gives them.
constexpr DWORD kProcessId = 1236;
constexpr DWORD kOpened = ERROR_SUCCESS;
constexpr DWORD kAllRights = PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

// What the fakes answer, call by call; past the end of a list, its last entry.
// As on Windows, a handle without SYNCHRONIZE cannot be waited on and one
// without the query right cannot tell its identifier.
struct WatchScript {
  std::vector<DWORD> open_errors{kOpened};  // kOpened: OpenProcess gives the process
  std::vector<DWORD> wait_results{WAIT_TIMEOUT};
  DWORD terminate_error = ERROR_SUCCESS;
  DWORD handle_process_id = kProcessId;  // of the process that the open gave
};
WatchScript script;
std::size_t opens_made = 0;
std::size_t waits_made = 0;
DWORD access_granted = 0;  // by the latest open

DWORD Next(const std::vector<DWORD>& answers, std::size_t& made) {
  const DWORD answer = answers.at(made < answers.size() ? made : answers.size() - 1);
  ++made;
  return answer;
}

void InstallWatchFakes() {
  opens_made = 0;
  waits_made = 0;
  access_granted = 0;
  win32.OpenProcess = [](DWORD access, BOOL inherit, DWORD process_id) -> HANDLE {
    Record("OpenProcess", access, inherit, process_id);
    const DWORD error = Next(script.open_errors, opens_made);
    if (error != kOpened) return FailWith(error, HANDLE{nullptr});
    access_granted = access;
    return kFakeProcess;
  };
  terminator_win32.GetProcessId = [](HANDLE process) -> DWORD {
    Record("GetProcessId", process);
    if ((access_granted & PROCESS_QUERY_LIMITED_INFORMATION) == 0)
      return FailWith(ERROR_ACCESS_DENIED, DWORD{0});
    return script.handle_process_id;
  };
  win32.WaitForSingleObject = [](HANDLE handle, DWORD milliseconds) -> DWORD {
    Record("WaitForSingleObject", handle, milliseconds);
    if ((access_granted & SYNCHRONIZE) == 0) return FailWith(ERROR_ACCESS_DENIED, WAIT_FAILED);
    const DWORD result = Next(script.wait_results, waits_made);
    return result == WAIT_FAILED ? FailWith(ERROR_ACCESS_DENIED, result) : result;
  };
  win32.TerminateProcess = [](HANDLE process, UINT exit_code) -> BOOL {
    Record("TerminateProcess", process, exit_code);
    return script.terminate_error == ERROR_SUCCESS ? TRUE : FailWith(script.terminate_error, FALSE);
  };
  win32.Sleep = [](DWORD milliseconds) { Record("Sleep", milliseconds); };
  InstallSystemMessage(L"Access denied.\r\n");
  win32.OutputDebugStringW = [](LPCWSTR text) { Record("OutputDebugStringW", text); };
}

class TerminatorLayer : public FakeWin32Test {
 protected:
  TerminatorLayer() {
    script = WatchScript{};
    InstallWatchFakes();
  }

  // Runs the watch on a command line of the terminator's.
  void Watch(const wchar_t* command_line) {
    InstallCommandLine(command_line);
    OptionStore options;
    ParseCommandLine(options);
    CallTrace().clear();
    EXPECT_EQ(kTerminatorExitCode, RunTerminator(options, platform_));
  }

 private:
  Win32TerminatorPlatform platform_;
};

std::string Open(DWORD access) { return CallLine("OpenProcess", access, FALSE, kProcessId); }
std::string AskIdentifier() { return CallLine("GetProcessId", kFakeProcess); }
std::string WaitOneCycle() { return CallLine("WaitForSingleObject", kFakeProcess, kWatchCycleMilliseconds); }
std::string LastLook() { return CallLine("WaitForSingleObject", kFakeProcess, 0); }
std::string SleepOneCycle() { return CallLine("Sleep", kWatchCycleMilliseconds); }
std::string Terminate() { return CallLine("TerminateProcess", kFakeProcess, 0xFFFFFFFFu); }
std::string Close() { return CallLine("CloseHandle", kFakeProcess); }

Lines Repeated(const Lines& cycle, int times) {
  Lines lines;
  for (int time = 0; time < times; ++time) lines.insert(lines.end(), cycle.begin(), cycle.end());
  return lines;
}

Lines Joined(std::initializer_list<Lines> parts) {
  Lines lines;
  for (const Lines& part : parts) lines.insert(lines.end(), part.begin(), part.end());
  return lines;
}

// One minute: six cycles of 10 s before the process is terminated.
const wchar_t* const kOneMinute = L"vqKillPID.exe /KILL_PID:1236 /KILL_PID_TIMEOUT:1";

struct WatchCase {
  const char* name;
  WatchScript script;
  Lines calls;
};

void PrintTo(const WatchCase& row, std::ostream* os) { *os << row.name; }

class TerminatorLayerWatches : public TerminatorLayer, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(TerminatorLayerWatches, UseTheRightsWindowsGrants) {
  script = GetParam().script;

  Watch(kOneMinute);

  EXPECT_EQ(GetParam().calls, CallTrace());
}

// The held handle is given up for the reopening cycle, without SYNCHRONIZE.
Lines ReopenedEachCycle(int cycles) {
  return Repeated({Close(), SleepOneCycle(), Open(PROCESS_TERMINATE), AskIdentifier()}, cycles);
}

INSTANTIATE_TEST_SUITE_P(
    Watches, TerminatorLayerWatches,
    ::testing::Values(
        WatchCase{"HeldAndWaitedOnUntilTheTimeRunsOut",
                  {},
                  Joined({{Open(kAllRights), AskIdentifier()},
                          Repeated({WaitOneCycle()}, 6),
                          {LastLook(), Terminate(), Close()}})},
        WatchCase{"TheProcessEndsDuringTheWatch",
                  {{kOpened}, {WAIT_TIMEOUT, WAIT_OBJECT_0}},
                  {Open(kAllRights), AskIdentifier(), WaitOneCycle(), WaitOneCycle(), Close()}},
        WatchCase{"TheProcessHasEndedWhenTheTimeRunsOut",
                  {{kOpened},
                   {WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT,
                    WAIT_OBJECT_0}},
                  Joined({{Open(kAllRights), AskIdentifier()},
                          Repeated({WaitOneCycle()}, 6),
                          {LastLook(), Close()}})},
        WatchCase{"NoSuchProcess", {{ERROR_INVALID_PARAMETER}}, {Open(kAllRights)}},
        // Windows opens the process of identifier & ~3 for any identifier.
        WatchCase{"AHandleOfANeighbouringProcess",
                  {{kOpened}, {WAIT_TIMEOUT}, ERROR_SUCCESS, kProcessId + 4},
                  {Open(kAllRights), AskIdentifier(), Close()}},
        WatchCase{"AWaitRefused",
                  {{kOpened}, {WAIT_FAILED}},
                  Joined({{Open(kAllRights), AskIdentifier(), WaitOneCycle()},
                          ReopenedEachCycle(6),
                          {LastLook(), Terminate(), Close()}})},
        WatchCase{"ARightRefused",
                  {{ERROR_ACCESS_DENIED, kOpened}},
                  Joined({{Open(kAllRights), Open(PROCESS_TERMINATE), AskIdentifier()},
                          ReopenedEachCycle(6),
                          {LastLook(), Terminate(), Close()}})},
        WatchCase{"ARightRefusedAndTheProcessEnds",
                  {{ERROR_ACCESS_DENIED, kOpened, kOpened, ERROR_INVALID_PARAMETER}},
                  Joined({{Open(kAllRights), Open(PROCESS_TERMINATE), AskIdentifier()},
                          ReopenedEachCycle(1),
                          {Close(), SleepOneCycle(), Open(PROCESS_TERMINATE)}})},
        WatchCase{
            "EveryRightRefused",
            {{ERROR_ACCESS_DENIED}},
            {Open(kAllRights), Open(PROCESS_TERMINATE),
             CallLine("OutputDebugStringW",
                      L"vqKillPID: process 1236 may not be opened (error code 5), so it is not watched")}}),
    CaseName());

TEST_F(TerminatorLayer, AProcessThatResistsIsLeftAloneAndTheDebuggerTold) {
  script.terminate_error = ERROR_ACCESS_DENIED;

  Watch(L"vqKillPID.exe /KILL_PID:1236 /KILL_PID_TIMEOUT:-5");

  EXPECT_EQ(Lines({Open(kAllRights), AskIdentifier(), LastLook(), Terminate(),
                   CallLine("FormatMessageW",
                            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                FORMAT_MESSAGE_FROM_SYSTEM,
                            nullptr, ERROR_ACCESS_DENIED, 0, Label{"&buffer(null)"}, 0, nullptr),
                   CallLine("LocalFree", Label{"message buffer"}),
                   CallLine("OutputDebugStringW",
                            L"terminaing process 1236 failed:\nError code (5):  - Access denied. (5)- "),
                   Close()}),
            CallTrace());
}

}  // namespace

// vq_run --load against the reference server: many real clients at once,
// of one session (they take turns) and of many; every call reported with its
// whole exit code, and nothing left running after the run.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/unique_handle.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kRun[] = L"vq_run.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr DWORD kRunLimitMs = 60000;

// vq_run, the client and the reference server in a folder of their own:
// vq_run runs the client beside it, which starts the server beside itself.
class LoadTool : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const wchar_t* program : {kClient, kRun, kServer})
      ASSERT_TRUE(folder_.CopyFromBuild(program, program));
  }

  // Runs vq_run --load of folder with arguments; its exit code, its output
  // in output_.
  DWORD Load(const std::wstring& arguments, const TempFolder& folder) {
    return RunCapturingOutput(folder.File(kRun), L"--load " + arguments, folder.Path(), kRunLimitMs, output_);
  }
  DWORD Load(const std::wstring& arguments) { return Load(arguments, folder_); }

  // The time of the call on the line that begins with start.
  double TimeOf(const std::string& start) const {
    const std::size_t line = output_.find(start);
    if (line == std::string::npos) return -1;
    const std::size_t comma = output_.find("), ", line);
    return comma == std::string::npos ? -1 : std::stod(output_.substr(comma + 3));
  }

  // How many times the output holds text.
  std::size_t Count(const std::string& text) const {
    std::size_t count = 0;
    for (std::size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1))
      ++count;
    return count;
  }

  // Every client of round 1 has its line, with the session it was given.
  void ExpectEveryCallReported(unsigned clients, unsigned sessions, const std::string& prefix,
                               const std::string& ending) {
    for (unsigned client = 1; client <= clients; ++client) {
      const std::string line = "round 1 client " + std::to_string(client) + " session " + prefix +
                               std::to_string((client - 1) % sessions + 1) + ": " + ending;
      EXPECT_EQ(1u, Count(line)) << line << "\n" << output_;
    }
  }

  // The session's server, which a client started in the run's job, has
  // ended with the run: its pipe is gone.
  static void ExpectNoServer(const std::wstring& session) {
    std::wstring reply;
    EXPECT_FALSE(CallSessionPipe(session, RequestMessage(L"\"/COMMAND:NO_OP\""), reply)) << reply;
  }

  TempFolder folder_;
  std::string output_;
};

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST_F(LoadTool, TwoHundredClientsOfTwentySessionsEachGetTheirReplyAndEveryCallIsReported) {
  const std::wstring prefix = UniqueSession(L"LOADMANY") + L"-";
  ASSERT_EQ(0u, Load(L"--clients 200 --sessions 20 --session-prefix " + prefix + L" /COMMAND:NO_OP"))
      << output_;
  ExpectEveryCallReported(200, 20, Narrow(prefix), "exit code 0 (0), ");
  EXPECT_EQ(1u, Count("\n  200 calls: exit code 0 (0): ")) << output_;
  EXPECT_EQ(1u,
            Count("time per call, from its start to its end, of the 200 calls that ended by themselves: "))
      << output_;
  EXPECT_EQ(1u, Count("result: every one of the 200 calls ended with a non-negative exit code")) << output_;
  for (const int session : {1, 20}) ExpectNoServer(prefix + std::to_wstring(session));
}

TEST_F(LoadTool, TwoHundredClientsOfOneSessionTakeTurnsAndEachGetsItsReply) {
  const std::wstring prefix = UniqueSession(L"LOADONE") + L"-";
  ASSERT_EQ(0u, Load(L"--clients 200 --session-prefix " + prefix + L" -- /COMMAND:GET_PROCESS_ID"))
      << output_;
  // Each gets the process id of the one server that the first one started.
  const std::size_t first = output_.find("round 1 client 1 session");
  ASSERT_NE(std::string::npos, first) << output_;
  const std::size_t code = output_.find("exit code ", first);
  const std::string server_id = output_.substr(code + 10, output_.find(' ', code + 10) - code - 10);
  ExpectEveryCallReported(200, 1, Narrow(prefix), "exit code " + server_id + " (" + server_id + "), ");
  EXPECT_EQ(1u, Count("\n  200 calls: exit code " + server_id + " (")) << output_;
  EXPECT_EQ(1u, Count("result: every one of the 200 calls ended with a non-negative exit code")) << output_;
  ExpectNoServer(prefix + L"1");
}

TEST_F(LoadTool, ANegativeReplyFailsTheRunAndIsCountedWithItsWholeCode) {
  const std::wstring prefix = UniqueSession(L"LOADBAD") + L"-";
  ASSERT_EQ(1u, Load(L"--clients 3 --rounds 2 --session-prefix " + prefix + L" /COMMAND:EXECUTE")) << output_;
  EXPECT_EQ(6u, Count(": exit code 4294967270 (-26), ")) << output_;
  EXPECT_EQ(1u, Count("\n  6 calls: exit code 4294967270 (-26): Function in module not found (-26)."))
      << output_;
  EXPECT_EQ(1u, Count("result: 6 of the 6 calls did not end with a non-negative exit code")) << output_;
}

TEST_F(LoadTool, AClientThatOutlivesItsTimeOutIsEndedAndReported) {
  // The clients wait for their session's run guard, which this test holds.
  // Those of the other session start its server and have their reply well
  // within the time-out, even on a loaded machine.
  const std::wstring prefix = UniqueSession(L"LOADHELD") + L"-";
  const UniqueHandle guard(CreateMutexW(nullptr, TRUE, (prefix + L"1").c_str()));
  ASSERT_TRUE(guard);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(1u, Load(L"--clients 4 --sessions 2 --call-timeout-ms 3000 --session-prefix " + prefix +
                     L" /COMMAND:NO_OP"))
      << output_;
  EXPECT_LT(GetTickCount64() - start, 15000u);
  // Those of session 1 (clients 1 and 3) were ended, those of session 2 replied.
  EXPECT_EQ(2u, Count("-1: no exit code: ended at its time-out of 3000 ms")) << output_;
  EXPECT_EQ(1u, Count("\n  2 calls: no exit code: ended at its time-out of 3000 ms")) << output_;
  EXPECT_EQ(2u, Count(": exit code 0 (0), ")) << output_;
  ReleaseMutex(guard.Get());
  ExpectNoServer(prefix + L"2");
}

TEST_F(LoadTool, TheRunsTimeOutEndsItAndNamesTheCallsThatDidNotRun) {
  const std::wstring prefix = UniqueSession(L"LOADRUN") + L"-";
  const UniqueHandle guard(CreateMutexW(nullptr, TRUE, (prefix + L"1").c_str()));
  ASSERT_TRUE(guard);
  EXPECT_EQ(124u, Load(L"--clients 2 --rounds 3 --timeout-ms 500 --session-prefix " + prefix)) << output_;
  EXPECT_EQ(2u, Count("-1: no exit code: ended at the run's time-out of 500 ms")) << output_;
  EXPECT_EQ(4u, Count("-1: not run: the run stopped before it")) << output_;
  EXPECT_EQ(1u, Count("\n  4 calls: not run: the run stopped before it")) << output_;
  ReleaseMutex(guard.Get());
}

TEST_F(LoadTool, AServerThatNeverComesUpCostsEachQueuedClientOfItsSessionTheWholeSchedule) {
  TempFolder folder;
  for (const wchar_t* program : {kClient, kRun}) ASSERT_TRUE(folder.CopyFromBuild(program, program));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_never_pipe.exe", kServer));
  const std::string prefix = Narrow(UniqueSession(L"LOADNEVER")) + "-";
  ASSERT_EQ(1u, Load(L"--clients 2 --session-prefix " + std::wstring(prefix.begin(), prefix.end()), folder))
      << output_;
  EXPECT_EQ(2u, Count(": exit code 4294967287 (-9), ")) << output_;
  EXPECT_EQ(1u, Count("\nnote: 2 calls ended with -9 after 8176 ms or more: ")) << output_;
  // Whichever took the session's guard second waited for the first's whole
  // schedule, then went through its own.
  const double first = TimeOf("round 1 client 1 session ");
  const double second = TimeOf("round 1 client 2 session ");
  EXPECT_GE(std::min(first, second), 8176) << output_;
  EXPECT_GE(std::max(first, second), 2 * 8176) << output_;
}

TEST_F(LoadTool, AClientThatIsNotThereEndsItWithNotFound) {
  EXPECT_EQ(127u, Load(L"--client " + folder_.File(L"missing.exe") + L" --clients 2")) << output_;
  EXPECT_EQ(1u, Count("round 1 client 1 session LOAD1: not started (system error 2)")) << output_;
  EXPECT_NE(std::string::npos, output_.find("vq_run: cannot start the client ")) << output_;
}

}  // namespace

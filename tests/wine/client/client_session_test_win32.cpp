// The real vqPipeClient.exe's run guard: clients of one session take turns at
// the server, clients of different sessions do not wait for each other, a
// guard abandoned by a killed client is taken over, and a guard that cannot
// be created ends the run.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "fake_records.h"
#include "run_client_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr DWORD kExitUnclassified = 4294967295;  // -1
constexpr DWORD kServedReply = kFakeServerReply;

struct Interval {
  unsigned long long begin = 0;
  unsigned long long end = 0;
};

bool Overlap(const Interval& a, const Interval& b) { return a.begin < b.end && b.begin < a.end; }

std::vector<Interval> Transactions(const TempFolder& folder) {
  std::vector<Interval> transactions;
  for (const std::string& line : ReadLines(folder.File(kServerTransactionsFile))) {
    const std::size_t blank = line.find(' ');
    transactions.push_back({std::stoull(line.substr(0, blank)), std::stoull(line.substr(blank + 1))});
  }
  return transactions;
}

std::wstring Arguments(const std::wstring& session, const std::wstring& command) {
  return L"/SESSION_ID:" + session + L" /COMMAND:" + command;
}

// A folder with the client and the server that holds each request for a
// second, long enough that two transactions started together overlap unless
// something keeps them apart. The runs that only start the servers are not
// held: the event that ends the holds is set until the clients run together.
class HeldTransactions : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.CopyFromBuild(kClient, kClient));
    ASSERT_TRUE(folder_.CopyFromBuild(L"vq_fake_server_holding.exe", kServer));
    hold_release_ =
        UniqueHandle(CreateEventW(nullptr, TRUE, TRUE, HoldReleaseEventName(folder_.Path()).c_str()));
    ASSERT_TRUE(hold_release_);
  }

  // Runs the clients of both sessions at the same time, each against a
  // server already running, and gives their two transactions at the server.
  // From here on every request is held for its whole second.
  std::vector<Interval> RunTogether(const std::wstring& first, const std::wstring& second) {
    ResetEvent(hold_release_.Get());
    StartedProcess a = StartProgram(folder_.File(kClient), Arguments(first, L"NO_OP"), folder_.Path());
    StartedProcess b = StartProgram(folder_.File(kClient), Arguments(second, L"NO_OP"), folder_.Path());
    EXPECT_EQ(kServedReply, WaitForExit(a, 15000));
    EXPECT_EQ(kServedReply, WaitForExit(b, 15000));
    std::vector<Interval> all = Transactions(folder_);
    if (all.size() < 2) return {};
    return {all[all.size() - 2], all[all.size() - 1]};
  }

  TempFolder folder_;
  UniqueHandle hold_release_;
};

TEST_F(HeldTransactions, ClientsOfOneSessionTakeTurns) {
  const std::wstring lower = UniqueSession(L"abc");
  const std::wstring upper = L"ABC" + lower.substr(3);
  ASSERT_EQ(kServedReply, RunClient(folder_, Arguments(lower, L"NO_OP"), folder_.Path()));

  const std::vector<Interval> pair = RunTogether(lower, upper);
  ASSERT_EQ(2u, pair.size());
  EXPECT_FALSE(Overlap(pair[0], pair[1]));
  // abc and ABC are one session: one server served all three.
  EXPECT_EQ(1u, ReadLines(folder_.File(kServerStartsFile)).size());

  // That server does serve two callers at once: the turns came from the clients.
  std::wstring replies[2];
  bool called[2] = {false, false};
  std::thread callers[2];
  for (int i = 0; i < 2; ++i) {
    callers[i] = std::thread(
        [&, i] { called[i] = CallSessionPipe(upper, RequestMessage(L"\"/COMMAND:DIRECT\""), replies[i]); });
  }
  for (std::thread& caller : callers) caller.join();
  ASSERT_TRUE(called[0] && called[1]);
  const std::vector<Interval> all = Transactions(folder_);
  ASSERT_EQ(5u, all.size());
  EXPECT_TRUE(Overlap(all[3], all[4]));
}

TEST_F(HeldTransactions, ClientsOfDifferentSessionsRunAtTheSameTime) {
  const std::wstring first = UniqueSession(L"one");
  const std::wstring second = UniqueSession(L"two");
  ASSERT_EQ(kServedReply, RunClient(folder_, Arguments(first, L"NO_OP"), folder_.Path()));
  ASSERT_EQ(kServedReply, RunClient(folder_, Arguments(second, L"NO_OP"), folder_.Path()));

  const std::vector<Interval> pair = RunTogether(first, second);
  ASSERT_EQ(2u, pair.size());
  EXPECT_TRUE(Overlap(pair[0], pair[1]));
  EXPECT_EQ(2u, ReadLines(folder_.File(kServerStartsFile)).size());
}

// A client killed in the middle of its transaction leaves the run guard
// abandoned; the next client of the session owns it then and is served.
TEST(ClientRunGuard, AbandonedByAKilledClientIsTakenOver) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_slow.exe", kServer));
  const std::wstring session = UniqueSession(L"ABANDON");
  // This handle keeps the guard in existence from the first client's start
  // to the second's, so that the second finds it abandoned however the two
  // processes are timed.
  UniqueHandle guard(CreateMutexW(nullptr, FALSE, session.c_str()));
  ASSERT_TRUE(guard);
  // Unset, the server holds the first request until its client is killed.
  const UniqueHandle hold_release(
      CreateEventW(nullptr, TRUE, FALSE, HoldReleaseEventName(folder.Path()).c_str()));
  ASSERT_TRUE(hold_release);

  StartedProcess holder = StartProgram(folder.File(kClient), Arguments(session, L"FIRST"), folder.Path());
  ASSERT_TRUE(WaitForFile(folder.File(kServerRequestFile), 10000));
  StartedProcess next = StartProgram(folder.File(kClient), Arguments(session, L"SECOND"), folder.Path());
  Sleep(200);  // lets the second client reach its wait; it finds the guard abandoned either way
  ASSERT_TRUE(Transactions(folder).empty()) << "the first transaction ended before its client was killed";
  ASSERT_TRUE(TerminateProcess(holder.info.process.Get(), 1));
  EXPECT_EQ(1u, WaitForExit(holder, 5000));
  // What is proven is the guard's hand-over: the second request is not held.
  SetEvent(hold_release.Get());

  EXPECT_EQ(kServedReply, WaitForExit(next, 15000));
  const std::string request = ReadBytes(folder.File(kServerRequestFile));
  const std::wstring expected = L"\"/COMMAND:SECOND\"";
  EXPECT_EQ(0, request.compare(0, expected.size() * 2, reinterpret_cast<const char*>(expected.data()),
                               expected.size() * 2));
  // The second client gave the guard back: it is free, not abandoned again.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(guard.Get(), 0));
  ReleaseMutex(guard.Get());
}

// An event holding the session's name keeps the run guard from being created;
// the log says so with the system's code for it.
TEST(ClientRunGuard, CannotBeCreatedOverAnEventOfTheSameName) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_logger_accepts.dll", L"vqLogger.dll"));
  const std::wstring session = UniqueSession(L"EVENT");
  UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, session.c_str()));
  ASSERT_TRUE(event);

  EXPECT_EQ(kExitUnclassified, RunClient(folder, Arguments(session, L"NO_OP"), folder.Path()));
  EXPECT_FALSE(FileExists(folder.File(kServerStartsFile)));
  const std::wstring logged = ReadWideText(folder.File(kLoggerTextsFile));
  EXPECT_EQ(0u, logged.find(L"vqPipeClient: own failure -1: \" "))
      << std::string(logged.begin(), logged.end());
  EXPECT_NE(std::wstring::npos, logged.find(L" (6)\"")) << std::string(logged.begin(), logged.end());
}

}  // namespace

// Many real vqPipeClient.exe processes started together across a few
// sessions, two of which differ only in letter case and so are one session:
// every client gets its own session's server's reply, the transactions of a
// session follow one another at the server, those of different sessions run
// at the same time, one server per session is left serving, and after EXIT
// nothing of the folder is still running. What was seen is printed.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "record_fields_win32.h"
#include "run_client_win32.h"
#include "stress_records.h"
#include "tests/wine/support/clock_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr int kClientsPerSession = 25;
// All clients together must be done within this; alone, one takes well under a second.
constexpr DWORD kAllClientsMs = 60000;
constexpr DWORD kServerEndMs = 10000;

struct Interval {
  unsigned long long begin = 0;
  unsigned long long end = 0;
};

bool Overlap(const Interval& a, const Interval& b) { return a.begin < b.end && b.begin < a.end; }

std::wstring UpperCaseAscii(std::wstring text) {
  for (wchar_t& unit : text) {
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
  }
  return text;
}

struct StressCase {
  const char* name;
  const wchar_t* server;        // copied in as vqPipeServer.exe
  const wchar_t* session_base;  // a base of its own, since pipe names are machine-wide
  bool records_transactions;
};

void PrintTo(const StressCase& row, std::ostream* os) { *os << row.name; }

class ClientsUnderLoad : public testing::TestWithParam<StressCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.CopyFromBuild(kClient, kClient));
    ASSERT_TRUE(folder_.CopyFromBuild(GetParam().server, kServer));
    const std::wstring base = UniqueSession(GetParam().session_base);
    // The first two differ only in case: one run guard, one pipe, one server.
    given_ = {base + L"x", UpperCaseAscii(base + L"x"), base + L"y", base + L"z"};
  }

  // Creates every client, round the sessions, lets them all go at once, and
  // gives their exit codes by effective (upper-cased) session.
  std::map<std::wstring, std::vector<DWORD>> RunAllClients() {
    std::vector<std::pair<std::wstring, StartedProcess>> clients;
    const double start = NowMs();
    for (int round = 0; round < kClientsPerSession; ++round) {
      for (const std::wstring& session : given_) {
        StartedProcess client = StartSuspended(
            folder_.File(kClient), L"/session_id:" + session + L" /command:get_process_id", folder_.Path());
        EXPECT_TRUE(client) << "client " << clients.size() << " not created";
        clients.emplace_back(UpperCaseAscii(session), std::move(client));
      }
    }
    const double created = NowMs();
    for (auto& [session, client] : clients) {
      if (client) {
        EXPECT_NE(static_cast<DWORD>(-1), ResumeThread(client.info.thread.Get()));
      }
    }
    const double resumed = NowMs();
    std::map<std::wstring, std::vector<DWORD>> codes;
    for (auto& [session, client] : clients) {
      const double spent = NowMs() - resumed;
      const DWORD left = spent < kAllClientsMs ? static_cast<DWORD>(kAllClientsMs - spent) : 1;
      codes[session].push_back(WaitForExit(client, left));
    }
    std::printf("%zu clients created in %.0f ms, let go within %.0f ms, all ended %.0f ms later\n",
                clients.size(), created - start, resumed - created, NowMs() - resumed);
    return codes;
  }

  // The recorded transactions by session, each checked to come from that
  // session's server.
  std::map<std::wstring, std::vector<Interval>> Transactions(const std::map<std::wstring, DWORD>& servers) {
    std::map<std::wstring, std::vector<Interval>> by_session;
    const std::wstring pattern = std::wstring(kStressTransactionsFilePrefix) + L"*" + kStressRecordSuffix;
    for (const std::wstring& name : FileNamesIn(folder_.Path(), pattern)) {
      for (const std::vector<std::string>& fields : ReadRecordFields(folder_.File(name))) {
        EXPECT_EQ(4u, fields.size());
        if (fields.size() != 4) continue;
        const std::wstring session(fields[0].begin(), fields[0].end());
        const auto server = servers.find(session);
        EXPECT_TRUE(server != servers.end()) << "a transaction of an unknown session " << fields[0];
        if (server != servers.end()) {
          EXPECT_EQ(std::to_string(server->second), fields[1]);
        }
        by_session[session].push_back({std::stoull(fields[2]), std::stoull(fields[3])});
      }
    }
    return by_session;
  }

  // One start per session, by the server that serves it.
  void CheckStarts(const std::map<std::wstring, DWORD>& servers) {
    std::map<std::wstring, std::vector<DWORD>> starts;
    const std::wstring pattern = std::wstring(kStressStartFilePrefix) + L"*" + kStressRecordSuffix;
    for (const std::wstring& name : FileNamesIn(folder_.Path(), pattern)) {
      const std::vector<std::string> lines = ReadLines(folder_.File(name));
      ASSERT_EQ(1u, lines.size()) << Printable(name);
      const std::wstring pid = name.substr(wcslen(kStressStartFilePrefix));
      starts[std::wstring(lines[0].begin(), lines[0].end())].push_back(
          std::wcstoul(pid.c_str(), nullptr, 10));
    }
    std::printf("%zu servers started\n", [&] {
      std::size_t all = 0;
      for (const auto& [session, pids] : starts) all += pids.size();
      return all;
    }());
    ASSERT_EQ(servers.size(), starts.size());
    for (const auto& [session, pid] : servers) {
      EXPECT_EQ(std::vector<DWORD>{pid}, starts[session]) << Printable(session);
    }
  }

  void CheckTransactions(const std::map<std::wstring, DWORD>& servers) {
    std::map<std::wstring, std::vector<Interval>> by_session = Transactions(servers);
    EXPECT_EQ(servers.size(), by_session.size());
    for (auto& [session, intervals] : by_session) {
      std::sort(intervals.begin(), intervals.end(),
                [](const Interval& a, const Interval& b) { return a.begin < b.begin; });
      int overlapping = 0;
      unsigned long long busy = intervals.front().end - intervals.front().begin;
      for (std::size_t i = 1; i < intervals.size(); ++i) {
        if (intervals[i].begin < intervals[i - 1].end) ++overlapping;
        busy += intervals[i].end - intervals[i].begin;
      }
      // Near 100 % busy: the clients queued at the run guard.
      const unsigned long long span = intervals.back().end - intervals.front().begin;
      std::printf(
          "session %s: %zu transactions over %.0f ms, the server busy %.0f %% of it, "
          "%d overlapping their predecessor\n",
          Printable(session).c_str(), intervals.size(), CounterToMs(static_cast<long long>(span)),
          span == 0 ? 0.0 : 100.0 * static_cast<double>(busy) / static_cast<double>(span), overlapping);
      EXPECT_EQ(0, overlapping) << Printable(session);
    }
    EXPECT_EQ(static_cast<std::size_t>(2 * kClientsPerSession), by_session[UpperCaseAscii(given_[0])].size());
    EXPECT_EQ(static_cast<std::size_t>(kClientsPerSession), by_session[UpperCaseAscii(given_[2])].size());
    EXPECT_EQ(static_cast<std::size_t>(kClientsPerSession), by_session[UpperCaseAscii(given_[3])].size());

    int across = 0;
    for (auto a = by_session.begin(); a != by_session.end(); ++a) {
      for (auto b = std::next(a); b != by_session.end(); ++b) {
        int pairs = 0;
        for (const Interval& x : a->second) {
          for (const Interval& y : b->second) pairs += Overlap(x, y) ? 1 : 0;
        }
        std::printf("sessions %s and %s: %d overlapping pairs of transactions\n", Printable(a->first).c_str(),
                    Printable(b->first).c_str(), pairs);
        across += pairs;
      }
    }
    EXPECT_GT(across, 0) << "no two transactions of different sessions ran at the same time";

    CheckStarts(servers);
  }

  TempFolder folder_;
  std::vector<std::wstring> given_;
};

TEST_P(ClientsUnderLoad, EachSessionIsServedByOneServerOneClientAtATime) {
  const std::map<std::wstring, std::vector<DWORD>> codes = RunAllClients();
  ASSERT_EQ(3u, codes.size());

  // Each client's exit code is the reply of its session's server: that
  // server's process id, the same for the whole session.
  std::map<std::wstring, DWORD> servers;
  for (const auto& [session, session_codes] : codes) {
    const std::set<DWORD> distinct(session_codes.begin(), session_codes.end());
    std::printf("session %s: %zu clients, %zu distinct exit codes, first %s\n", Printable(session).c_str(),
                session_codes.size(), distinct.size(), DescribeExitCode(session_codes.front()).c_str());
    EXPECT_EQ(1u, distinct.size()) << Printable(session);
    servers[session] = session_codes.front();
  }
  EXPECT_TRUE(RunningProcessesOf(folder_.File(kClient)).empty());

  const std::vector<DWORD> live = RunningProcessesOf(folder_.File(kServer));
  std::printf("%zu servers running after the clients\n", live.size());
  std::set<DWORD> expected_servers;
  for (const auto& [session, pid] : servers) expected_servers.insert(pid);
  EXPECT_EQ(expected_servers, std::set<DWORD>(live.begin(), live.end()));

  if (GetParam().records_transactions) CheckTransactions(servers);

  // EXIT through a client of each session ends its server, and then nothing
  // of the folder is left running.
  std::vector<UniqueHandle> server_handles;
  for (DWORD pid : live) server_handles.emplace_back(OpenProcess(SYNCHRONIZE, FALSE, pid));
  for (const auto& [session, pid] : servers) {
    EXPECT_EQ(0u, RunClient(folder_, L"/SESSION_ID:" + session + L" /COMMAND:EXIT", folder_.Path()))
        << Printable(session);
  }
  const double exit_start = NowMs();
  for (const UniqueHandle& server : server_handles) {
    ASSERT_TRUE(server);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server.Get(), kServerEndMs));
  }
  const std::vector<DWORD> left = RunningProcessesIn(folder_.Path());
  std::printf("servers ended %.0f ms after the last EXIT; %zu processes of the folder left running\n",
              NowMs() - exit_start, left.size());
  EXPECT_TRUE(left.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ClientsUnderLoad,
    testing::Values(StressCase{"ReferenceServer", L"vqPipeServer.exe", L"ref", false},
                    StressCase{"RecordingServer", L"vq_stress_server.exe", L"rec", true}),
    [](const testing::TestParamInfo<StressCase>& case_info) { return case_info.param.name; });

}  // namespace

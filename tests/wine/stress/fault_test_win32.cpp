// The real vqPipeClient.exe against a server that fails it: killed in the
// middle of a transaction, a reply too long for the client's room, a reply
// that is no number, a hang-up without a reply. Each ends with the result
// that the failed call leads to, within a bound, and a killed server is
// replaced by the next client. The diagnostic line that the client hands to
// a recording logger shows the system's code, and is printed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "fake_records.h"
#include "logged_texts_win32.h"
#include "run_client_win32.h"
#include "stress_records.h"
#include "tests/wine/support/clock_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr wchar_t kLogger[] = L"vqLogger.dll";
constexpr DWORD kServedReply = kFaultServedReply;
// The exit codes as a Windows parent reads them: the results' 32 bits unsigned.
constexpr DWORD kExitUnclassified = 4294967295;      // -1
constexpr DWORD kExitFailedToCallPipe = 4294967287;  // -9
// How long a failing client may take: one call, or a server start and one call.
constexpr DWORD kClientBoundMs = 10000;
constexpr DWORD kRecordWaitMs = 15000;
constexpr DWORD kPollMs = 20;

bool WaitForLines(const std::wstring& path, std::size_t lines, DWORD timeout_ms) {
  const double start = NowMs();
  while (ReadLines(path).size() < lines) {
    if (NowMs() - start >= timeout_ms) return false;
    Sleep(kPollMs);
  }
  return true;
}

// The system's code in a diagnostic line, the number in the last "(...)"
// ("... Broken pipe. (109)"); 0 when there is none.
unsigned long SystemCodeOf(const std::wstring& line) {
  const std::size_t close = line.rfind(L')');
  if (close == std::wstring::npos) return 0;
  const std::size_t open = line.rfind(L'(', close);
  if (open == std::wstring::npos) return 0;
  return std::wcstoul(line.c_str() + open + 1, nullptr, 10);
}

// A folder with the client, the fault server and a recording logger, and a
// session of its own. Warm: a server already serves the session before the
// faulty call, so that call is the client's first; cold: the faulty call is
// the one after the client started the server.
class FaultFolder {
 public:
  explicit FaultFolder(const wchar_t* session_base) : session_(UniqueSession(session_base)) {
    ok_ = folder_.CopyFromBuild(kClient, kClient) &&
          folder_.CopyFromBuild(L"vq_stress_fault_server.exe", kServer) &&
          folder_.CopyFromBuild(L"vq_fake_logger_accepts.dll", kLogger);
  }

  bool Ok() const { return ok_; }
  const TempFolder& Folder() const { return folder_; }

  DWORD Run(const std::wstring& command) {
    return RunClient(folder_, Arguments(command), folder_.Path(), kClientBoundMs);
  }
  StartedProcess Start(const std::wstring& command) {
    return StartProgram(folder_.File(kClient), Arguments(command), folder_.Path());
  }

  std::vector<std::string> ServerStarts() const { return ReadLines(folder_.File(kFaultStartsFile)); }
  std::size_t RequestsRead() const { return ReadLines(folder_.File(kFaultRequestsFile)).size(); }
  std::vector<std::wstring> Logged() const { return LoggedTexts(folder_.File(kLoggerTextsFile)); }

 private:
  std::wstring Arguments(const std::wstring& command) const {
    return L"/SESSION_ID:" + session_ + L" /COMMAND:" + command;
  }

  TempFolder folder_;
  std::wstring session_;
  bool ok_ = false;
};

struct KillCase {
  const char* name;
  bool warm;
  DWORD exit_code;
};

void PrintTo(const KillCase& row, std::ostream* os) { *os << row.name; }

class ServerKilledMidTransaction : public testing::TestWithParam<KillCase> {};

// The broken pipe fails the call the client is waiting in; the next client
// finds no pipe, starts a new server and is served.
TEST_P(ServerKilledMidTransaction, FailsTheWaitingClientAndIsReplacedByTheNext) {
  FaultFolder folder(L"killed");
  ASSERT_TRUE(folder.Ok());
  std::size_t requests = 0;
  if (GetParam().warm) {
    ASSERT_EQ(kServedReply, folder.Run(L"NO_OP"));
    ++requests;
  }
  StartedProcess waiting = folder.Start(kFaultCommandHold);
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(WaitForLines(folder.Folder().File(kFaultRequestsFile), requests + 1, kRecordWaitMs));
  const std::vector<std::string> starts = folder.ServerStarts();
  ASSERT_EQ(1u, starts.size());
  const DWORD server = static_cast<DWORD>(std::stoul(starts[0]));

  const double kill = NowMs();
  ASSERT_TRUE(KillProcess(server, 5000));
  const DWORD code = WaitForExit(waiting, kClientBoundMs);
  const double ended = NowMs() - kill;
  const std::vector<std::wstring> logged = folder.Logged();
  std::printf("%s: server %lu killed, client ended %.0f ms later with %s, logged \"%s\"\n", GetParam().name,
              server, ended, DescribeExitCode(code).c_str(),
              logged.empty() ? "" : Printable(logged.back()).c_str());
  EXPECT_EQ(GetParam().exit_code, code);
  ASSERT_EQ(1u, logged.size());
  EXPECT_EQ(static_cast<unsigned long>(ERROR_BROKEN_PIPE), SystemCodeOf(logged[0]));

  EXPECT_EQ(kServedReply, folder.Run(L"NO_OP"));
  const std::vector<std::string> after = folder.ServerStarts();
  ASSERT_EQ(2u, after.size());
  EXPECT_NE(starts[0], after[1]);
  EXPECT_EQ(std::vector<DWORD>{static_cast<DWORD>(std::stoul(after[1]))},
            RunningProcessesOf(folder.Folder().File(kServer)));
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerKilledMidTransaction,
                         testing::Values(KillCase{"FirstCall", true, kExitUnclassified},
                                         KillCase{"CallAfterTheStart", false, kExitFailedToCallPipe}),
                         [](const testing::TestParamInfo<KillCase>& case_info) {
                           return case_info.param.name;
                         });

struct ReplyCase {
  const char* name;
  const wchar_t* command;
  bool warm;
  DWORD exit_code;
  unsigned long system_code;  // in the logged diagnostic; 0: any code, or nothing logged
  bool logged;
};

void PrintTo(const ReplyCase& row, std::ostream* os) { *os << row.name; }

class FaultyReply : public testing::TestWithParam<ReplyCase> {};

TEST_P(FaultyReply, EndsTheRunAsTheFailedCallPrescribes) {
  const ReplyCase& row = GetParam();
  FaultFolder folder(L"reply");
  ASSERT_TRUE(folder.Ok());
  if (row.warm) {
    ASSERT_EQ(kServedReply, folder.Run(L"NO_OP"));
  }

  const double start = NowMs();
  const DWORD code = folder.Run(row.command);
  const double elapsed = NowMs() - start;
  const std::vector<std::wstring> logged = folder.Logged();
  std::printf("%s: ended after %.0f ms with %s, logged \"%s\"\n", row.name, elapsed,
              DescribeExitCode(code).c_str(), logged.empty() ? "" : Printable(logged.back()).c_str());
  EXPECT_EQ(row.exit_code, code);
  EXPECT_LT(elapsed, kClientBoundMs);
  // The server saw the faulty request, and no second server was started.
  EXPECT_EQ(row.warm ? 2u : 1u, folder.RequestsRead());
  EXPECT_EQ(1u, folder.ServerStarts().size());
  // The server that failed the call still serves the next client.
  EXPECT_EQ(kServedReply, folder.Run(L"NO_OP"));
  if (!row.logged) {
    EXPECT_TRUE(logged.empty());
    return;
  }
  ASSERT_EQ(1u, logged.size());
  const unsigned long system_code = SystemCodeOf(logged[0]);
  if (row.system_code != 0) {
    EXPECT_EQ(row.system_code, system_code);
  } else {
    // A server that went away: broken or no longer connected, never a code
    // that would have started a server or waited for one.
    EXPECT_TRUE(system_code == ERROR_BROKEN_PIPE || system_code == ERROR_PIPE_NOT_CONNECTED) << system_code;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultyReply,
    testing::Values(ReplyCase{"TooLongAtTheFirstCall", kFaultCommandLongReply, true, kExitUnclassified,
                              ERROR_MORE_DATA, true},
                    ReplyCase{"TooLongAfterTheStart", kFaultCommandLongReply, false, kExitFailedToCallPipe,
                              ERROR_MORE_DATA, true},
                    ReplyCase{"NoDigitsAtTheFirstCall", kFaultCommandNoDigits, true, 0, 0, false},
                    ReplyCase{"NoDigitsAfterTheStart", kFaultCommandNoDigits, false, 0, 0, false},
                    ReplyCase{"HangUpAtTheFirstCall", kFaultCommandHangUp, true, kExitUnclassified, 0, true},
                    ReplyCase{"HangUpAfterTheStart", kFaultCommandHangUp, false, kExitFailedToCallPipe, 0,
                              true}),
    [](const testing::TestParamInfo<ReplyCase>& case_info) { return case_info.param.name; });

}  // namespace

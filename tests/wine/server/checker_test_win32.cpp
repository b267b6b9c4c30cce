// vqServerCheck.exe against the reference server (every check passes) and
// against servers that each break one rule: every failure on its own line,
// every wait bounded, and no process left running from the folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kChecker[] = L"vqServerCheck.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr DWORD kCheckerEndMs = 90000;
constexpr char kRuleStart[] = "the server starts from its folder";
constexpr char kRulePipeInTime[] = "its pipe appears within the client's 20 calls";
constexpr char kRuleMessagePipe[] = "the pipe is of message type";
constexpr char kRuleEmptyRequest[] = "a whole 67062-byte request without options";
constexpr char kRuleFullRequest[] = "a request with every forwarded option";
constexpr char kRuleSeveralClients[] = "several clients one after another";
constexpr char kRuleReplyBeforeDisconnect[] = "the reply is delivered before the instance is disconnected";
constexpr char kRuleSecondStart[] = "a second start of the session";
constexpr char kRuleExit[] = "after /COMMAND:EXIT the server ends";
constexpr char kRuleIdle[] = "without clients the server ends by itself";
constexpr const char* kAllRules[] = {kRuleStart,
                                     kRulePipeInTime,
                                     kRuleMessagePipe,
                                     kRuleEmptyRequest,
                                     kRuleFullRequest,
                                     kRuleSeveralClients,
                                     kRuleReplyBeforeDisconnect,
                                     kRuleSecondStart,
                                     kRuleExit,
                                     kRuleIdle};

struct CheckerRun {
  DWORD exit_code = kNotStarted;
  std::vector<std::string> lines;
  std::vector<std::wstring> left_running;  // processes from the folder still running after the checker
  std::string output;                      // shown with any failure

  // The line of the check whose rule begins with rule, or empty.
  std::string LineOf(const std::string& rule) const {
    for (const std::string& line : lines) {
      if (line.compare(6, rule.size(), rule) == 0) return line;
    }
    return std::string();
  }
  bool Failed(const std::string& rule) const { return LineOf(rule).rfind("FAIL  ", 0) == 0; }
};

std::vector<std::string> SplitLines(const std::string& output) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Copies the checker and server_program (as vqPipeServer.exe) into a fresh
// folder and runs the checker on it.
CheckerRun RunChecker(const std::wstring& server_program, const std::wstring& options) {
  CheckerRun run;
  TempFolder folder;
  EXPECT_TRUE(folder.CopyFromBuild(kChecker, kChecker));
  EXPECT_TRUE(folder.CopyFromBuild(server_program, kServer));
  std::string output;
  run.exit_code = RunCapturingOutput(folder.File(kChecker), options + L" \"" + folder.Path() + L"\"",
                                     folder.Path(), kCheckerEndMs, output);
  run.lines = SplitLines(output);
  const std::wstring prefix = NormalisedPath(folder.Path()) + L"\\";
  for (const UniqueHandle& process : OpenRunningProcessesWhere(0, [&](const std::wstring& image) {
         if (image.rfind(prefix, 0) != 0) return false;
         run.left_running.push_back(image);
         return true;
       })) {
    static_cast<void>(process);
  }
  run.output = output;
  return run;
}

// Every check on a line of its own, "ok" or "FAIL", then the summary.
void ExpectOneLinePerCheck(const CheckerRun& run) {
  ASSERT_GE(run.lines.size(), 2u);
  EXPECT_EQ(0u, run.lines.front().rfind("vqServerCheck: checking ", 0)) << run.lines.front();
  EXPECT_EQ(0u, run.lines.back().rfind("vqServerCheck: 10 checks, ", 0)) << run.lines.back();
  for (const char* rule : kAllRules) EXPECT_FALSE(run.LineOf(rule).empty()) << "no line for: " << rule;
  for (std::size_t i = 1; i + 1 < run.lines.size(); ++i) {
    const std::string& line = run.lines[i];
    EXPECT_TRUE(line.rfind("ok    ", 0) == 0 || line.rfind("FAIL  ", 0) == 0) << line;
    if (line.rfind("FAIL  ", 0) == 0) {
      EXPECT_NE(std::string::npos, line.find(": expected ")) << line;
    }
  }
  EXPECT_TRUE(run.left_running.empty()) << "left running: " << run.left_running.size();
}

TEST(ServerChecker, ReferenceServerPassesEveryCheck) {
  const CheckerRun run = RunChecker(kServer, L"--idle-wait-ms 500");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(0u, run.exit_code);
  ExpectOneLinePerCheck(run);
  EXPECT_EQ("vqServerCheck: 10 checks, all passed", run.lines.back());
}

TEST(ServerChecker, MinimalServerOfTheDocsPassesEveryCheckAndEndsAfterExit) {
  const CheckerRun run = RunChecker(L"vq_minimal_kit_server.exe", L"--idle-wait-ms 300");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(0u, run.exit_code);
  ExpectOneLinePerCheck(run);
  EXPECT_EQ(
      0u, run.LineOf(kRuleExit).find("ok    after /COMMAND:EXIT the server ends (its own choice): it ended"))
      << run.LineOf(kRuleExit);
}

TEST(ServerChecker, ExpectExitFailsAServerThatStaysAfterTheIdleWait) {
  const CheckerRun run = RunChecker(kServer, L"--expect-exit --idle-wait-ms 300");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(1u, run.exit_code);
  ExpectOneLinePerCheck(run);
  EXPECT_FALSE(run.Failed(kRuleExit)) << run.LineOf(kRuleExit);
  EXPECT_TRUE(run.Failed(kRuleIdle)) << run.LineOf(kRuleIdle);
}

struct BrokenCase {
  const char* name;
  const wchar_t* program;
  std::vector<const char*> failing;  // the rules that must fail
  std::vector<const char*> passing;  // rules that must still pass
  const char* message_pipe_seen;     // what the pipe-shape line must say was seen, or null
};

void PrintTo(const BrokenCase& row, std::ostream* os) { *os << row.name; }

class BrokenServer : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenServer, EachFailureIsReportedOnItsOwnLine) {
  const CheckerRun run = RunChecker(GetParam().program, L"--reply-wait-ms 1000 --idle-wait-ms 300");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(1u, run.exit_code);
  ExpectOneLinePerCheck(run);
  for (const char* rule : GetParam().failing) EXPECT_TRUE(run.Failed(rule)) << run.LineOf(rule);
  for (const char* rule : GetParam().passing) EXPECT_FALSE(run.Failed(rule)) << run.LineOf(rule);
  if (GetParam().message_pipe_seen != nullptr) {
    EXPECT_NE(std::string::npos, run.LineOf(kRuleMessagePipe).find(GetParam().message_pipe_seen))
        << run.LineOf(kRuleMessagePipe);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenServer,
    testing::Values(BrokenCase{"ByteMode",
                               L"vq_broken_server_byte_mode.exe",
                               {kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients,
                                kRuleReplyBeforeDisconnect},
                               {kRuleStart, kRulePipeInTime},
                               "a byte-type pipe, PIPE_READMODE_MESSAGE refused with error "},
                    BrokenCase{"NoReply",
                               L"vq_broken_server_no_reply.exe",
                               {kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients,
                                kRuleReplyBeforeDisconnect, kRuleSecondStart},
                               {kRuleStart, kRulePipeInTime, kRuleMessagePipe},
                               nullptr},
                    BrokenCase{"LatePipe",
                               L"vq_broken_server_late_pipe.exe",
                               {kRulePipeInTime},
                               {kRuleStart, kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest,
                                kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSecondStart},
                               nullptr},
                    BrokenCase{"ReplyNotANumber",
                               L"vq_broken_server_not_a_number.exe",
                               {kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients, kRuleSecondStart},
                               {kRuleStart, kRulePipeInTime, kRuleMessagePipe, kRuleReplyBeforeDisconnect},
                               nullptr},
                    BrokenCase{"DiesOnSecondClient",
                               L"vq_broken_server_dies_on_second.exe",
                               {kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients,
                                kRuleReplyBeforeDisconnect, kRuleSecondStart},
                               {kRuleStart, kRulePipeInTime, kRuleMessagePipe},
                               nullptr}),
    [](const testing::TestParamInfo<BrokenCase>& row) { return row.param.name; });

TEST(ServerChecker, MissingServerFailsTheStartAndLeavesNothing) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kChecker, kChecker));
  std::string output;
  EXPECT_EQ(1u, RunCapturingOutput(folder.File(kChecker), L"\"" + folder.Path() + L"\"", folder.Path(),
                                   kCheckerEndMs, output));
  const std::vector<std::string> lines = SplitLines(output);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(0u, lines[1].rfind(std::string("FAIL  ") + kRuleStart, 0)) << lines[1];
}

TEST(ServerChecker, ServersEndWithTheCheckerAlsoWhenItIsKilled) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kChecker, kChecker));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_broken_server_no_reply.exe", kServer));
  StartedProcess checker = StartProgram(folder.File(kChecker), L"--reply-wait-ms 5000", folder.Path());
  ASSERT_TRUE(checker);
  const std::wstring server = NormalisedPath(folder.File(kServer));
  const auto server_running = [&] {
    return !OpenRunningProcessesWhere(0, [&](const std::wstring& image) { return image == server; }).empty();
  };
  const ULONGLONG start = GetTickCount64();
  while (!server_running() && GetTickCount64() - start < 10000) Sleep(20);
  ASSERT_TRUE(server_running()) << "the checker started no server";
  EndProcess(checker.info.process.Get(), kEndWaitMs);
  const ULONGLONG killed = GetTickCount64();
  while (server_running() && GetTickCount64() - killed < 5000) Sleep(20);
  EXPECT_FALSE(server_running());
}

TEST(ServerChecker, BadUsageEndsWithTwo) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kChecker, kChecker));
  std::string output;
  EXPECT_EQ(2u,
            RunCapturingOutput(folder.File(kChecker), L"--idle-wait-ms soon", folder.Path(), 10000, output));
  EXPECT_NE(std::string::npos, output.find("--idle-wait-ms needs a number")) << output;
}

}  // namespace

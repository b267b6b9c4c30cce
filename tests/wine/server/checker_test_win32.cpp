// vqServerCheck.exe against servers that keep the contract (the reference
// server, the docs' minimal server on the kit, and a server written by hand
// from the contract page), which pass every check, and against variants of
// the hand-written one that each make one mistake, which fail the rule that
// catches it: every rule is proven by a broken server. Every check on its
// own line, every failure with what to change, every wait bounded, and no
// process left running from the folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "checker/check_rules.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kChecker[] = L"vqServerCheck.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr DWORD kCheckerEndMs = 90000;
// Without --expect-exit the idle end is not waited for.
constexpr std::size_t kChecksWithoutExpectExit = std::size(kAllRules) - 1;

struct CheckerRun {
  DWORD exit_code = kNotStarted;
  std::vector<std::string> lines;
  std::vector<std::wstring> left_running;  // processes from the folder still running after the checker
  std::string output;                      // shown with any failure
  std::string junit;                       // the JUnit file, when --junit named checks.xml

  // The line of the check whose rule is rule, or empty.
  std::string LineOf(const std::string& rule) const {
    for (const std::string& line : lines) {
      if (line.size() > 6 && line.compare(6, rule.size() + 1, rule + ":") == 0) return line;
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
  const HANDLE junit =
      CreateFileW(folder.File(L"checks.xml").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (junit != INVALID_HANDLE_VALUE) {
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(junit, buffer, sizeof(buffer), &read, nullptr) && read > 0)
      run.junit.append(buffer, read);
    CloseHandle(junit);
  }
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

// Every rule on a line of its own, "ok", "FAIL" (with what was expected and
// what to change) or "skip", then the summary; nothing left running.
void ExpectOneLinePerCheck(const CheckerRun& run, std::size_t checks = kChecksWithoutExpectExit) {
  ASSERT_GE(run.lines.size(), 2u);
  EXPECT_EQ(0u, run.lines.front().rfind("vqServerCheck: checking ", 0)) << run.lines.front();
  EXPECT_EQ(0u, run.lines.back().rfind("vqServerCheck: " + std::to_string(checks) + " checks, ", 0))
      << run.lines.back();
  for (const char* rule : kAllRules) EXPECT_FALSE(run.LineOf(rule).empty()) << "no line for: " << rule;
  EXPECT_EQ(std::size(kAllRules) + 2, run.lines.size());
  for (std::size_t i = 1; i + 1 < run.lines.size(); ++i) {
    const std::string& line = run.lines[i];
    EXPECT_TRUE(line.rfind("ok    ", 0) == 0 || line.rfind("FAIL  ", 0) == 0 || line.rfind("skip  ", 0) == 0)
        << line;
    if (line.rfind("FAIL  ", 0) == 0) {
      EXPECT_NE(std::string::npos, line.find(": expected ")) << line;
      EXPECT_NE(std::string::npos, line.find("; to fix: ")) << line;
    }
  }
  EXPECT_TRUE(run.left_running.empty()) << "left running: " << run.left_running.size();
}

struct ServerCase {
  const char* name;
  const wchar_t* program;
  // The rules that must fail; every rule not listed must pass (or be
  // skipped) unless only_these is false, when just those in passing must.
  std::vector<const char*> failing;
  bool only_these = true;
  std::vector<const char*> passing = {};
  // What the first failing rule's line must say, or null.
  const char* seen = nullptr;
  // Of these, at least one must fail as well. For a server whose one fault
  // shows in whichever of the checks that run side by side meets it first.
  std::vector<const char*> failing_any = {};
  // What one of the failing lines must say, or null: for a fault that shows
  // first in whichever check meets it.
  const char* seen_anywhere = nullptr;
  // How long the checker waits for each reply. A server that never replies
  // costs each check that talks to it the whole wait, and none of those can
  // pass: it is checked with the shortest wait that the checker takes.
  const wchar_t* reply_wait_ms = L"1000";
};

void PrintTo(const ServerCase& row, std::ostream* os) { *os << row.name; }

class CheckedServer : public testing::TestWithParam<ServerCase> {};

TEST_P(CheckedServer, FailsExactlyTheRulesItBreaks) {
  const ServerCase& c = GetParam();
  const CheckerRun run = RunChecker(c.program, std::wstring(L"--reply-wait-ms ") + c.reply_wait_ms);
  SCOPED_TRACE(run.output);
  EXPECT_EQ(c.failing.empty() && c.failing_any.empty() ? 0u : 1u, run.exit_code);
  ExpectOneLinePerCheck(run);
  for (const char* rule : c.failing) EXPECT_TRUE(run.Failed(rule)) << run.LineOf(rule);
  for (const char* rule : kAllRules) {
    const bool listed_failing = std::find(c.failing.begin(), c.failing.end(), rule) != c.failing.end();
    const bool listed_passing = std::find(c.passing.begin(), c.passing.end(), rule) != c.passing.end();
    if (listed_passing || (c.only_these && !listed_failing)) {
      EXPECT_FALSE(run.Failed(rule)) << run.LineOf(rule);
    }
  }
  if (c.seen != nullptr) {
    EXPECT_NE(std::string::npos, run.LineOf(c.failing.front()).find(c.seen)) << run.LineOf(c.failing.front());
  }
  if (c.seen_anywhere != nullptr) {
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [&](const std::string& line) {
                              return line.rfind("FAIL  ", 0) == 0 &&
                                     line.find(c.seen_anywhere) != std::string::npos;
                            }))
        << "no failing line says: " << c.seen_anywhere;
  }
  if (!c.failing_any.empty()) {
    EXPECT_TRUE(std::any_of(c.failing_any.begin(), c.failing_any.end(), [&](const char* rule) {
      return run.Failed(rule);
    })) << "none of the rules that its fault can break failed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, CheckedServer,
    testing::Values(
        ServerCase{"Reference", kServer, {}}, ServerCase{"MinimalOnTheKit", L"vq_minimal_kit_server.exe", {}},
        ServerCase{"HandWritten", L"vq_handwritten_server_correct.exe", {}},
        ServerCase{"HandWrittenWithOneInstance", L"vq_handwritten_server_single_instance.exe", {}},
        ServerCase{"ConsoleProgram",
                   L"vq_handwritten_server_console.exe",
                   {kRuleGuiProgram},
                   true,
                   {},
                   "is a program for x86 (32-bit) of the Windows console subsystem (3)"},
        ServerCase{"ByteMode",
                   L"vq_handwritten_server_byte_mode.exe",
                   {kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients,
                    kRuleReplyBeforeDisconnect},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime},
                   "a byte-type pipe, PIPE_READMODE_MESSAGE refused with error "},
        ServerCase{"NoReply",
                   L"vq_handwritten_server_no_reply.exe",
                   {kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients, kRuleReplyBeforeDisconnect},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe},
                   "no reply within 500 ms",
                   {},
                   nullptr,
                   L"500"},
        ServerCase{"LatePipe",
                   L"vq_handwritten_server_late_pipe.exe",
                   {kRulePipeInTime},
                   true,
                   {},
                   "it appeared after "},
        ServerCase{"ReplyNotANumber",
                   L"vq_handwritten_server_not_a_number.exe",
                   {kRuleEmptyRequest, kRuleFullRequest, kRuleReplyEncoding, kRuleSeveralClients},
                   true,
                   {},
                   "the reply \"done\""},
        // Its second client is the empty request's or, when the look at the
        // pipe's shape has gone before the server took it for a client, the
        // full request's: from that one on, every check of the first server
        // fails. The traffic's clients may meet the second server instead,
        // which the checker started and which finds the pipe free.
        ServerCase{"DiesOnSecondClient",
                   L"vq_handwritten_server_dies_on_second.exe",
                   {kRuleFullRequest, kRuleReplyEncoding, kRuleSecondServer, kRuleExitReply,
                    kRuleClientBeforeExit, kRuleClientDuringEnd},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe},
                   nullptr,
                   {},
                   "the server had already ended with the exit code 3, by itself while clients still came"},
        ServerCase{"TakesTheWholeCommandLineAsItsSession",
                   L"vq_handwritten_server_whole_session.exe",
                   {kRulePipeInTime},
                   false,
                   {kRuleGuiProgram, kRuleStart},
                   "read the value of /SESSION_ID: from GetCommandLineW() up to its closing quote"},
        ServerCase{"WithoutTheFirstInstanceFlag",
                   L"vq_handwritten_server_no_first_instance.exe",
                   {kRuleSecondServer},
                   true,
                   {},
                   "FILE_FLAG_FIRST_PIPE_INSTANCE"},
        ServerCase{"StaysWhenAnotherServes",
                   L"vq_handwritten_server_stays_when_second.exe",
                   {kRuleSecondServer},
                   true,
                   {},
                   "the second was still running"},
        ServerCase{"ReopensItsInstance",
                   L"vq_handwritten_server_reopens.exe",
                   {kRulePipeNeverMissing},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe},
                   "instead of closing it"},
        ServerCase{"EndsAnInstanceOnAHangUp",
                   L"vq_handwritten_server_ends_on_hang_up.exe",
                   {kRuleHangUp},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe, kRuleEmptyRequest,
                    kRuleFullRequest, kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSlowReader},
                   "ERROR_BROKEN_PIPE"},
        // Its instance goes when a client reads late; whether the late
        // reader's next client, the clients around it or the watch for the
        // pipe meets the gap first depends on how the checks that run side
        // by side interleave. On a loaded machine the server can take longer
        // than its 150 ms to give up on the late reader, which then reads in
        // time; the gap then comes with a later client, and the checks after
        // the traffic (the second server, the owner, EXIT) find no pipe.
        ServerCase{"EndsAnInstanceOnASlowReader",
                   L"vq_handwritten_server_ends_on_slow_reader.exe",
                   {},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe, kRuleEmptyRequest,
                    kRuleFullRequest, kRuleReplyBeforeDisconnect},
                   nullptr,
                   {kRuleSlowReader, kRuleSeveralClients, kRulePipeNeverMissing, kRuleSecondServer,
                    kRulePipeOwner, kRuleExitReply}},
        ServerCase{"DisconnectsRightAfterWriting",
                   L"vq_handwritten_server_disconnects_at_once.exe",
                   {kRuleReplyBeforeDisconnect},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe},
                   "DisconnectNamedPipe throws away"},
        // Wine keeps an owner that the pipe's creator names; Windows would
        // refuse this one without the privilege to restore files.
        ServerCase{"PipeOwnedByAnotherAccount",
                   L"vq_handwritten_server_other_owner.exe",
                   {kRulePipeOwner},
                   true,
                   {},
                   "owner NT AUTHORITY\\LOCAL SERVICE (another account)"},
        // Each of the faults below once passed and then broke with the
        // real client.
        ServerCase{"EndsAtExitWithoutAReply",
                   L"vq_handwritten_server_exit_without_reply.exe",
                   {kRuleExitReply, kRuleClientBeforeExit},
                   true,
                   {},
                   "closed or disconnected without a reply"},
        ServerCase{"RepliesIn8BitText",
                   L"vq_handwritten_server_eight_bit_replies.exe",
                   {kRuleReplyEncoding, kRuleEmptyRequest},
                   true,
                   {},
                   "of 8-bit text; the client reads it as UTF-16LE"},
        ServerCase{
            "LeavesThePipeToAnotherProcess",
            L"vq_handwritten_server_serves_from_child.exe",
            {kRuleOwnPipe, kRuleEmptyRequest, kRuleFullRequest, kRuleReplyEncoding, kRuleSeveralClients},
            false,
            {kRuleGuiProgram, kRuleStart, kRulePipeInTime},
            "another process serves that pipe"},
        ServerCase{"EndsUnderAConnectedClient",
                   L"vq_handwritten_server_ends_under_clients.exe",
                   {kRuleClientBeforeExit},
                   true,
                   {},
                   "the server ended with 0 while the client was connected"},
        // A new instance after every fifth client only: the rounds that let
        // every instance go at once still meet it.
        ServerCase{"ReopensItsInstanceSometimes",
                   L"vq_handwritten_server_reopens_sometimes.exe",
                   {kRulePipeNeverMissing},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe},
                   "rounds in which every instance was taken and let go at once"},
        // Each end has the advice of its cause. Windows gives a crashed
        // process the exception's code, and one that the loader could not
        // start its status, as the exit code; the variants end with those
        // codes, since Wine would start its debugger for a real crash.
        // It ends before the second server is started, which may then serve
        // the traffic's clients: the checks of the first fail for certain.
        ServerCase{
            "CrashesOnItsThirdClient",
            L"vq_handwritten_server_crashes_on_third.exe",
            {kRuleSecondServer, kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd},
            false,
            {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe},
            nullptr,
            {},
            "a crash: exception 0xC0000005 (access violation); to fix: run the server under a debugger"},
        ServerCase{
            "MissesADll",
            L"vq_handwritten_server_misses_a_dll.exe",
            {},
            false,
            {kRuleGuiProgram},
            nullptr,
            {kRuleStart, kRulePipeInTime},
            "status 0xC0000135 (a DLL that it needs was not found); to fix: link the server statically"},
        ServerCase{"EndsByItselfAtOnce",
                   L"vq_handwritten_server_idle_zero.exe",
                   {kRuleSecondServer, kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd},
                   false,
                   {kRuleGuiProgram, kRuleStart, kRulePipeInTime, kRuleMessagePipe, kRuleEmptyRequest},
                   nullptr,
                   {},
                   "by itself while clients still came; to fix: end only after /COMMAND:EXIT or after a time "
                   "without clients"},
        ServerCase{"DropsClientsAfterExit",
                   L"vq_handwritten_server_drops_after_exit.exe",
                   {kRuleClientDuringEnd},
                   true,
                   {},
                   "was accepted and got no reply within 1000 ms"}),
    [](const testing::TestParamInfo<ServerCase>& row) { return row.param.name; });

TEST(ServerChecker, FullCheckStartsTheServerAsTheClientWithEveryForwardedToken) {
  const CheckerRun run = RunChecker(kServer, L"");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(0u, run.exit_code);
  ExpectOneLinePerCheck(run);
  const std::string start = run.LineOf(kRuleStart);
  EXPECT_NE(std::string::npos, start.find("flags 0x04000420")) << start;
  EXPECT_NE(std::string::npos,
            start.find("\"/INTERNALCUSTOMERID:C:\\VQ SERVER CHECK\\INTERNALCUSTOMERID\\\""))
      << start;
  EXPECT_NE(std::string::npos, start.find("vqPipeServer.exe, current directory ")) << start;
  EXPECT_EQ(0u, run.lines.back().find("vqServerCheck: 19 checks, all passed (1 skipped)"))
      << run.lines.back();
  EXPECT_EQ(0u, run.LineOf(kRuleIdle).rfind("skip  ", 0)) << run.LineOf(kRuleIdle);
  // The kit names the server's own user as the pipe's owner.
  const std::string owner = run.LineOf(kRulePipeOwner);
  EXPECT_NE(std::string::npos, owner.find(": owner ")) << owner;
  EXPECT_NE(std::string::npos, owner.find(" (the account that started the server)")) << owner;
}

TEST(ServerChecker, WritesEveryRuleAsAJunitTestCase) {
  const CheckerRun run = RunChecker(L"vq_handwritten_server_exit_without_reply.exe", L"--junit checks.xml");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(1u, run.exit_code);
  for (const char* rule : kAllRules) {
    EXPECT_NE(std::string::npos, run.junit.find(std::string("name=\"") + rule)) << rule << "\n" << run.junit;
  }
  EXPECT_NE(std::string::npos, run.junit.find("failures=\"2\"")) << run.junit;
  EXPECT_NE(std::string::npos, run.junit.find("<failure message=\"expected a reply to EXIT")) << run.junit;
}

TEST(ServerChecker, ExpectExitWaitsForTheIdleEndAndFailsAServerThatStays) {
  const CheckerRun run = RunChecker(kServer, L"--expect-exit --idle-wait-ms 300");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(1u, run.exit_code);
  ExpectOneLinePerCheck(run, std::size(kAllRules));
  EXPECT_FALSE(run.Failed(kRuleExit)) << run.LineOf(kRuleExit);
  EXPECT_TRUE(run.Failed(kRuleIdle)) << run.LineOf(kRuleIdle);
}

// A server that stays is waited for only as long as --exit-wait-ms says; the
// correct servers above end well within the default.
TEST(ServerChecker, ExpectExitFailsAServerThatStaysAfterExit) {
  const CheckerRun run = RunChecker(L"vq_handwritten_server_stays_after_exit.exe",
                                    L"--expect-exit --idle-wait-ms 100 --exit-wait-ms 300");
  SCOPED_TRACE(run.output);
  EXPECT_EQ(1u, run.exit_code);
  ExpectOneLinePerCheck(run, std::size(kAllRules));
  EXPECT_TRUE(run.Failed(kRuleExit)) << run.LineOf(kRuleExit);
  EXPECT_NE(std::string::npos, run.LineOf(kRuleExit).find("end the process once the reply to EXIT"))
      << run.LineOf(kRuleExit);
  for (const char* rule : kAllRules) {
    if (rule != kRuleExit && rule != kRuleIdle) {
      EXPECT_FALSE(run.Failed(rule)) << run.LineOf(rule);
    }
  }
}

TEST(ServerChecker, MissingServerFailsTheStartAndLeavesNothing) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kChecker, kChecker));
  std::string output;
  EXPECT_EQ(1u, RunCapturingOutput(folder.File(kChecker), L"\"" + folder.Path() + L"\"", folder.Path(),
                                   kCheckerEndMs, output));
  const std::vector<std::string> lines = SplitLines(output);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(0u, lines[1].rfind(std::string("FAIL  ") + kRuleGuiProgram, 0)) << lines[1];
  EXPECT_EQ(0u, lines[2].rfind(std::string("FAIL  ") + kRuleStart, 0)) << lines[2];
}

TEST(ServerChecker, ServersEndWithTheCheckerAlsoWhenItIsKilled) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kChecker, kChecker));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_handwritten_server_no_reply.exe", kServer));
  StartedProcess checker = StartProgram(folder.File(kChecker), L"--reply-wait-ms 5000", folder.Path());
  ASSERT_TRUE(checker);
  const std::wstring server = NormalisedPath(folder.File(kServer));
  const auto server_running = [&] {
    return !OpenRunningProcessesWhere(0, [&](const std::wstring& image) { return image == server; }).empty();
  };
  const ULONGLONG start = GetTickCount64();
  while (!server_running() && GetTickCount64() - start < 10000) Sleep(20);
  ASSERT_TRUE(server_running()) << "the checker started no server";
  TerminateProcess(checker.info.process.Get(), 1);
  WaitForSingleObject(checker.info.process.Get(), 5000);
  const ULONGLONG killed = GetTickCount64();
  while (server_running() && GetTickCount64() - killed < 5000) Sleep(20);
  EXPECT_FALSE(server_running());
}

struct UsageCase {
  const char* name;
  const wchar_t* arguments;
  DWORD exit_code;
  const char* output;
};

void PrintTo(const UsageCase& row, std::ostream* os) { *os << row.name; }

class CheckerUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CheckerUsage, AnswersWithoutCheckingAnything) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kChecker, kChecker));
  std::string output;
  EXPECT_EQ(GetParam().exit_code,
            RunCapturingOutput(folder.File(kChecker), GetParam().arguments, folder.Path(), 10000, output));
  EXPECT_NE(std::string::npos, output.find(GetParam().output)) << output;
  EXPECT_EQ(std::string::npos, output.find("checking")) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CheckerUsage,
    testing::Values(
        UsageCase{"BadNumber", L"--idle-wait-ms soon", 2, "--idle-wait-ms needs a number"},
        UsageCase{"ExitWaitTooLong", L"--exit-wait-ms 86400001", 2,
                  "--exit-wait-ms needs a number of milliseconds from 0 to 86400000"},
        UsageCase{"EmptyFolder", L"\"\"", 2, "the folder is empty"},
        UsageCase{"NoReplyWait", L"--reply-wait-ms 0", 2, "--reply-wait-ms needs a number"},
        // The checker's own file, named by its name in the current directory.
        UsageCase{"AFileForTheFolder", L"vqServerCheck.exe", 2,
                  "vqServerCheck.exe is a file, not a folder: name the folder that holds"},
        UsageCase{
            "AFolderTooLongForTheClient",
            L"C:"
            L"\\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            L"a"
            L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
            L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
            2, "from a path of 260 units or more the client cannot start a server (it ends with -10)"},
        UsageCase{"Help", L"--help", 0, "usage: vqServerCheck.exe"},
        UsageCase{"Version", L"--version", 0, "vqServerCheck (vqPipeTools) 1."}),
    [](const testing::TestParamInfo<UsageCase>& row) { return row.param.name; });

}  // namespace

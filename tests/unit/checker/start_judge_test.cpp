/*
 * Checks the lines about starting the server, waiting for its pipe, having no server to check, and
 * starting a second server beside the first. Tried is the base record that the other start helpers
 * extend, and the PipeWait helpers fill in how the wait ended. JudgeStart and JudgePipeInTime
 * share one report, so their lines must come in that order. The last suite gives JudgeSecondServer
 * both processes' ends and the set of processes that served clients.
 */
#include "checker/start_judge.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "checker/check_rules.h"
#include "judged_lines.h"

namespace {

// In order: the application, the command line and the current directory. The Start line quotes all
// three, so the rows repeat these texts.
const ServerStart kStart = {u"C:\\s\\vqPipeServer.exe", u"\"/SESSION_ID:S1\"", u"C:\\s\\"};

// Neither created nor an error is set, so each caller adds how the start went. The folder has no
// closing backslash, while the current directory in kStart has one.
StartRecord Tried(const ServerStart& start) {
  StartRecord record;
  record.folder = u"C:\\s";
  record.start = start;
  record.pipe = u"\\\\.\\pipe\\S1";
  return record;
}
// The start is left empty because a relative folder is refused before there is anything to start;
// the line then names the folder, "s", and no application.
StartRecord NotAbsolute() {
  StartRecord record = Tried({});
  record.folder = u"s";
  return record;
}
StartRecord NotCreated(uint32_t error) {
  StartRecord record = Tried(kStart);
  record.create_error = error;
  return record;
}
// The process was created but had ended by the first look at it, hence 0 ms. No wait is filled in,
// as none follows such a start.
StartRecord EndedAtStart(uint32_t code) {
  StartRecord record = Tried(kStart);
  record.created = true;
  record.at_start = Ended(code, 0);
  return record;
}
// at_start keeps its default, a server not ended, which is what lets the test go on to
// JudgePipeInTime.
StartRecord Waited(const PipeWait& wait) {
  StartRecord record = Tried(kStart);
  record.created = true;
  record.wait = wait;
  return record;
}
// The looks for the pipe: found after elapsed_ms (the client's call at
// finds_ms finds it, -1 none), or the server's end while they went on.
PipeWait Appeared(uint64_t elapsed_ms, long long finds_ms) {
  // The sign of finds_ms sets the flag beside it: 112 gives true and 112, -1 gives false and -1.
  // Appeared(9000, -1) is thus a pipe that exists but came too late for the client's calls.
  return {true, finds_ms >= 0, finds_ms, false, 0, elapsed_ms};
}
// The exit code and the time have different places in PipeWait: the code goes just after the ended
// flag, the elapsed time last.
PipeWait EndedWhileLooking(uint32_t code, uint64_t elapsed_ms) {
  return {false, false, -1, true, code, elapsed_ms};
}
PipeWait NeverAppeared(uint64_t elapsed_ms) { return {false, false, -1, false, 0, elapsed_ms}; }

// Expected in the rows where the test does not call JudgePipeInTime, so JudgeStart itself has to
// report the pipe's rule as failed once the start has failed.
const Line kPipeNotChecked = {"FAIL", kRulePipeInTime,
                              "expected a started server; came: not checked, see above; to fix: see above"};

struct StartCase {
  const char* name;
  StartRecord record;
  std::vector<Line> lines;
};

void PrintTo(const StartCase& row, std::ostream* os) { *os << row.name; }

class StartJudgements : public testing::TestWithParam<StartCase> {};

TEST_P(StartJudgements, GiveTheStartAndPipeLines) {
  KeptReport kept;
  // Must run first: Expect compares by index, and the Start line leads in every row.
  JudgeStart(GetParam().record, kept.Report());
  // The pipe's line once its wait is over, for a server that was running.
  if (GetParam().record.created && !GetParam().record.at_start.ended)
    JudgePipeInTime(GetParam().record, kept.Report());
  kept.Expect(GetParam().lines);
}

// Exit codes are unsigned in the records and signed in the lines: 0xFFFFFFF9 is -7, and 0xFFFFFFF5
// further down is -11. Codes such as 0xC0000005 and 0xC0000135 keep their hexadecimal form and get
// an explanation in words.
INSTANTIATE_TEST_SUITE_P(
    Rows, StartJudgements,
    testing::Values(
        // clang-format off
        //        name                      record                                          lines: Start, PipeInTime
        StartCase{"PipeInTime",             Waited(Appeared(100, 112)),                     {{"ok", kRuleStart, "application C:\\s\\vqPipeServer.exe, current directory C:\\s\\, flags 0x04000420, command line \"/SESSION_ID:S1\"; running"}, {"ok", kRulePipeInTime, "\\\\.\\pipe\\S1 after 100 ms; the client's call 112 ms after a start finds it"}}},
        StartCase{"PipeAfterTheClientsCalls", Waited(Appeared(9000, -1)),                   {{"ok", kRuleStart, "; running"}, {"FAIL", kRulePipeInTime, "expected \\\\.\\pipe\\S1 within about 8.2 s; came: it appeared after 9000 ms; to fix: create the pipe first"}}},
        StartCase{"CrashedBeforeItsPipe",   Waited(EndedWhileLooking(0xC0000005, 30)),      {{"ok", kRuleStart, "; running"}, {"FAIL", kRulePipeInTime, "came: no pipe after 30 ms; the server had ended with a crash: exception 0xC0000005 (access violation); to fix: run the server under a debugger"}}},
        StartCase{"EndedWithoutItsSession", Waited(EndedWhileLooking(0xFFFFFFF9, 30)),      {{"ok", kRuleStart, "; running"}, {"FAIL", kRulePipeInTime, "the exit code -7 (\"Pipe name empty\"); to fix: read the value of /SESSION_ID:"}}},
        StartCase{"PipeOfAnotherName",      Waited(NeverAppeared(13176)),                   {{"ok", kRuleStart, "; running"}, {"FAIL", kRulePipeInTime, "came: no pipe after 13176 ms; to fix: read the value of /SESSION_ID:"}}},
        StartCase{"FolderNotAbsolute",      NotAbsolute(),                                  {{"FAIL", kRuleStart, "expected a client's folder; came: the folder s is not absolute; to fix: name the server's folder with its drive or share"}, kPipeNotChecked}},
        StartCase{"NotAProgramThatRuns",    NotCreated(193),                                {{"FAIL", kRuleStart, "expected the server started (application C:\\s\\vqPipeServer.exe, current directory C:\\s\\, flags 0x04000420, command line \"/SESSION_ID:S1\"); came: CreateProcessW failed with error 193"}, kPipeNotChecked}},
        StartCase{"RunTimeDllsMissing",     EndedAtStart(0xC0000135),                       {{"FAIL", kRuleStart, "expected a running process; came: it had already ended with status 0xC0000135 (a DLL that it needs was not found); to fix: link the server statically"}, kPipeNotChecked}},
        StartCase{"EndedAtOnce",            EndedAtStart(0),                                {{"FAIL", kRuleStart, "it had already ended with the exit code 0; to fix: keep running after the start"}, kPipeNotChecked}}),
    // clang-format on
    [](const testing::TestParamInfo<StartCase>& row) { return row.param.name; });

// The list is in the order in which JudgeWithoutServer must report, and the number of lines is
// compared too, so a rule added to that function has to be added here at the same place. The start
// and pipe-in-time rules are absent, as JudgeStart reports on them.
TEST(WithoutServer, EveryRuleThatNeedsOneFails) {
  KeptReport kept;
  JudgeWithoutServer(kept.Report());
  std::vector<Line> lines;
  for (const char* rule :
       {kRuleOwnPipe, kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleReplyEncoding,
        kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSlowReader, kRuleHangUp, kRulePipeNeverMissing,
        kRuleSecondServer, kRulePipeOwner, kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd,
        kRuleExit}) {
    lines.push_back({"FAIL", rule, "expected a server with a pipe to check; came: not checked, see above"});
  }
  kept.Expect(lines);
}

// The second server is process 9; the first, 7, served the clients.
SecondServerRecord Second(const ProcessEnd& first, const ProcessEnd& second) {
  // Both ends are kept apart because either process may be the one at fault; created is set, so
  // the judge goes on to look at them.
  SecondServerRecord record;
  record.first = first;
  record.created = true;
  record.process_id = 9;
  record.second = second;
  return record;
}
// With no second process there is no id and no end to judge; the error is all that the line can
// give.
SecondServerRecord SecondNotCreated(uint32_t error) {
  SecondServerRecord record;
  record.create_error = error;
  return record;
}

// serving holds the processes that answered clients, and 9 in it means that the second server did.
struct SecondCase {
  const char* name;
  SecondServerRecord record;
  std::set<uint32_t> serving;
  Line line;
};

void PrintTo(const SecondCase& row, std::ostream* os) { *os << row.name; }

class SecondServerJudgements : public testing::TestWithParam<SecondCase> {};

TEST_P(SecondServerJudgements, GiveTheSecondServerLine) {
  KeptReport kept;
  JudgeSecondServer(GetParam().record, GetParam().serving, kept.Report());
  kept.Expect({GetParam().line});
}

// A second server that ends by itself is not enough: in SecondServesBesideTheFirst it ends with 0
// after 900 ms and still fails, because 9 is among the serving. An ended first server is reported
// ahead of the second, which both of those rows leave running. The first's code then picks the
// advice: -11 leads to the first-instance flag, a crash to the debugger.
INSTANTIATE_TEST_SUITE_P(
    Rows, SecondServerJudgements,
    testing::Values(
        // clang-format off
        //         name                          record                                                 serving   line
        SecondCase{"SecondEndsByItself",         Second(Running(0), Ended(0xFFFFFFF5, 120)),            {7},      {"ok", kRuleSecondServer, "the second ended by itself with -11 within 120 ms of its start, and served no client"}},
        SecondCase{"SecondServesBesideTheFirst", Second(Running(0), Ended(0, 900)),                     {7, 9},   {"FAIL", kRuleSecondServer, "expected clients served by the first server only; came: the second (process 9) served clients while the first ran; the second ended by itself with 0 within 900 ms of its start; to fix: create the pipe's first instance with FILE_FLAG_FIRST_PIPE_INSTANCE"}},
        SecondCase{"SecondStaysRunning",         Second(Running(0), Running(3100)),                     {7},      {"FAIL", kRuleSecondServer, "expected the second server to end by itself; came: the second was still running 3100 ms after its start and was ended; to fix: create the pipe's first instance with FILE_FLAG_FIRST_PIPE_INSTANCE"}},
        // -11 is the first taking the second's refusal for its own.
        SecondCase{"FirstEndsWithTheSecondsCode", Second(Ended(0xFFFFFFF5, 0), Running(0)),             {7},      {"FAIL", kRuleSecondServer, "expected the first server still running; came: the first ended with the exit code -11, by itself while clients still came once a second had started; to fix: create the pipe's first instance with FILE_FLAG_FIRST_PIPE_INSTANCE"}},
        SecondCase{"FirstCrashed",               Second(Ended(0xC0000005, 0), Running(0)),              {7},      {"FAIL", kRuleSecondServer, "came: the first ended with a crash: exception 0xC0000005 (access violation) once a second had started; to fix: run the server under a debugger"}},
        SecondCase{"SecondCouldNotStart",        SecondNotCreated(5),                                   {7},      {"FAIL", kRuleSecondServer, "expected a second start, as a client that finds no pipe makes it; came: CreateProcessW failed with error 5; to fix: let vqPipeServer.exe be started again while it runs"}}),
    // clang-format on
    [](const testing::TestParamInfo<SecondCase>& row) { return row.param.name; });

}  // namespace

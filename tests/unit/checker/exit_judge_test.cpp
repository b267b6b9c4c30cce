/*
 * Feeds hand-built records of how a server ended to JudgeExit and JudgeIdle and compares the
 * report lines that come out with those in the tables. Small helpers put each record together from
 * exchanges (what a client got) and process ends (whether and when the server ended), so a row
 * reads as a short story of one run. The arguments decide whether staying alive is a failure. Each
 * run has a KeptReport of its own, so rows share no state.
 */
#include "checker/exit_judge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/check_rules.h"
#include "judged_lines.h"

namespace {

// A client that comes when the pipe is gone. After EXIT this is no fault: it is counted among
// those that found no free instance or no pipe.
const Exchange kNoPipe = Ending(ExchangeEnd::kNoPipe, kErrorFileNotFound);

// EXIT asked for on a pipe of one instance: no early client.
ExitRecord Asked(const Exchange& exit, const std::vector<Exchange>& late, const ProcessEnd& after_exit) {
  // What is not set below keeps its default: no end before EXIT and no early client. Such a record
  // gets "not checked: the pipe has one instance" for kRuleClientBeforeExit.
  ExitRecord record;
  record.exit = exit;
  // In the order in which the clients came, which matters: the first one is sent while the EXIT
  // client still holds its end and is judged more strictly than the later ones.
  record.late = late;
  // An empty ProcessEnd means that the end was not waited for, as in the rows where EXIT got no
  // reply.
  record.after_exit = after_exit;
  return record;
}
// The same with a client connected before EXIT (taken by an instance unless
// it met none).
ExitRecord WithEarly(ExitRecord record, const Exchange& early, const ProcessEnd& under_early) {
  // The record is a copy, so a row can wrap Asked(...) directly and keep what it has set.
  record.with_early_client = true;
  // Taken from the exchange itself, so the two cannot contradict each other: a client that got
  // kBusy was not accepted, and the judge then says that no instance took it.
  record.early_connected = early.Accepted();
  // Comes back in the line of a passing row: "its request sent 250 ms after the EXIT client had
  // gone".
  record.hold_ms = 250;
  record.early = early;
  // The state of the server while the early client was connected. It lets the judge name the
  // cause: Ended(0, 3) with a failed write gives "the server ended with 0 while the client was
  // connected".
  record.under_early = under_early;
  return record;
}
// A server that was gone before EXIT could be sent. Only the end before EXIT is filled in, so the
// judge has to answer all four rules without any exchange to look at.
ExitRecord AlreadyEnded(uint32_t code) {
  ExitRecord record;
  record.before = Ended(code, 0);
  return record;
}

struct ExitCase {
  const char* name;
  ExitRecord record;
  bool expect_exit;
  // One entry for each of the four rules, as status, rule and a part of the text; a rule that
  // could not be checked still has its line.
  std::vector<Line> lines;
};

void PrintTo(const ExitCase& row, std::ostream* os) { *os << row.name; }

class ExitJudgements : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitJudgements, GiveOneLinePerRule) {
  const ExitCase& c = GetParam();
  KeptReport kept;
  CheckerArguments arguments;
  arguments.expect_exit = c.expect_exit;
  // The source of the 1000 in "no reply within 1000 ms". The 5000 in the rows of a server that
  // stays comes from Running(5000) in the record instead.
  arguments.reply_wait_ms = 1000;
  JudgeExit(c.record, arguments, kept.Report());
  kept.Expect(c.lines);
}

// To read a row, follow its numbers into the texts: Ended(0, 5) becomes "exit code 0, 5 ms after
// the reply", and kErrorBrokenPipe becomes "error 109". StaysAfterExit and its twin have the same
// record and differ only in expect_exit, which turns the kRuleExit line from ok to FAIL and leaves
// the other three alone. In the last row 0xC0000005 is also written as a signed number,
// -1073741819.
INSTANTIATE_TEST_SUITE_P(
    Rows, ExitJudgements,
    testing::Values(
        // clang-format off
        //      name                            record                                                                                                                                                                     expect_exit  lines: ExitReply, ClientBeforeExit, ClientDuringEnd, Exit
        ExitCase{"ServerThatKeepsEveryRule",    WithEarly(Asked(ReplyOf(u"0"), {ReplyOf(u"0"), kNoPipe}, Ended(0, 5)), ReplyOf(u"0"), Running(250)),                                                                           false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"ok", kRuleClientBeforeExit, "its request sent 250 ms after the EXIT client had gone"}, {"ok", kRuleClientDuringEnd, "2 clients after the reply to EXIT, the first while the EXIT client still held its end: 1 served, 1 found no free instance or no pipe, 0"}, {"ok", kRuleExit, "it ended with exit code 0, 5 ms after the reply to EXIT"}}},
        ExitCase{"EndsWithoutReplyingToExit",   WithEarly(Asked(Ending(ExchangeEnd::kDropped, kErrorBrokenPipe), {kNoPipe}, {}), Ending(ExchangeEnd::kWriteFailed, kErrorNoData), Ended(0, 3)),                               false, {{"FAIL", kRuleExitReply, "ending is the server's choice, the reply is not"}, {"FAIL", kRuleClientBeforeExit, "the server ended with 0 while the client was connected"}, {"ok", kRuleClientDuringEnd, "1 found no free instance"}, {"ok", kRuleExit, "not waited for: EXIT got accepted, then closed or disconnected without a reply (error 109)"}}},
        ExitCase{"NoReplyToExitWithExpectExit", Asked(Ending(ExchangeEnd::kNoReply), {ReplyOf(u"0")}, {}),                                                                                                                    true,  {{"FAIL", kRuleExitReply, "no reply within 1000 ms"}, {"ok", kRuleClientBeforeExit, "not checked: the pipe has one instance"}, {"ok", kRuleClientDuringEnd, "1 served"}, {"FAIL", kRuleExit, "answer EXIT, then end"}}},
        ExitCase{"EndsUnderAConnectedClient",   WithEarly(Asked(ReplyOf(u"0"), {ReplyOf(u"0")}, Ended(0, 4)), Ending(ExchangeEnd::kWriteFailed, kErrorNoData), Ended(0, 4)),                                                   false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"FAIL", kRuleClientBeforeExit, "let every instance finish the client it has"}, {"ok", kRuleClientDuringEnd, "1 served"}, {"ok", kRuleExit, "it ended with exit code 0"}}},
        ExitCase{"EarlyClientFindsNoInstance",  WithEarly(Asked(ReplyOf(u"0"), {kNoPipe}, Ended(0, 4)), Ending(ExchangeEnd::kBusy, 231), Running(0)),                                                                          false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"FAIL", kRuleClientBeforeExit, "expected an instance to take a client before EXIT; came: it got every instance busy (error 231)"}, {"ok", kRuleClientDuringEnd, "1 found no free instance"}, {"ok", kRuleExit, "it ended"}}},
        ExitCase{"LateClientTakenAndNotServed", Asked(ReplyOf(u"0"), {ReplyOf(u"0"), Ending(ExchangeEnd::kNoReply)}, Ended(0, 1100)),                                                                                        false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"ok", kRuleClientBeforeExit, "not checked"}, {"FAIL", kRuleClientDuringEnd, "client 2 after the reply to EXIT was accepted and got no reply within 1000 ms; to fix: once the end is decided"}, {"ok", kRuleExit, "it ended"}}},
        // After the EXIT client has gone, a client dropped at once by an instance that was closing counts as finding none; the first, sent while the EXIT client held its end, may not be.
        ExitCase{"LateClientMeetsAClosingInstance", Asked(ReplyOf(u"0"), {ReplyOf(u"0"), Ending(ExchangeEnd::kWriteFailed, kErrorPipeNotConnected, 5)}, Ended(0, 6)),                                                       false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"ok", kRuleClientBeforeExit, "not checked"}, {"ok", kRuleClientDuringEnd, "1 served, 0 found no free instance or no pipe, 1 an instance that was closing"}, {"ok", kRuleExit, "it ended"}}},
        ExitCase{"FirstLateClientDropped",      Asked(ReplyOf(u"0"), {Ending(ExchangeEnd::kWriteFailed, kErrorPipeNotConnected, 5)}, Ended(0, 6)),                                                                              false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"ok", kRuleClientBeforeExit, "not checked"}, {"FAIL", kRuleClientDuringEnd, "client 1 after the reply to EXIT was accepted and got the request could not be written (error 233)"}, {"ok", kRuleExit, "it ended"}}},
        ExitCase{"LateClientOf8BitText",        Asked(ReplyOf(u"0"), {Ending(ExchangeEnd::kNotUtf16)}, Ended(0, 6)),                                                                                                          false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"ok", kRuleClientBeforeExit, "not checked"}, {"FAIL", kRuleClientDuringEnd, "to fix: write every reply as UTF-16LE text"}, {"ok", kRuleExit, "it ended"}}},
        ExitCase{"StaysAfterExit",              Asked(ReplyOf(u"0"), {ReplyOf(u"0"), ReplyOf(u"0")}, Running(5000)),                                                                                                          false, {{"ok", kRuleExitReply, "the reply \"0\""}, {"ok", kRuleClientBeforeExit, "not checked"}, {"ok", kRuleClientDuringEnd, "2 served"}, {"ok", kRuleExit, "still running 5000 ms after the reply to EXIT (the reply \"0\") was read; not required without --expect-exit"}}},
        ExitCase{"StaysAfterExitWithExpectExit", Asked(ReplyOf(u"0"), {ReplyOf(u"0"), ReplyOf(u"0")}, Running(5000)),                                                                                                         true,  {{"ok", kRuleExitReply, "the reply \"0\""}, {"ok", kRuleClientBeforeExit, "not checked"}, {"ok", kRuleClientDuringEnd, "2 served"}, {"FAIL", kRuleExit, "came: still running 5000 ms after the reply to EXIT (the reply \"0\") was read; to fix: end the process once the reply to EXIT has been delivered"}}},
        ExitCase{"CrashedBeforeExit",           AlreadyEnded(0xC0000005),                                                                                                                                                 false, {{"FAIL", kRuleExitReply, "not checked: the server had already ended with a crash: exception 0xC0000005 (access violation)"}, {"FAIL", kRuleClientBeforeExit, "under a debugger"}, {"FAIL", kRuleClientDuringEnd, "under a debugger"}, {"ok", kRuleExit, "not asked: the server had already ended with exit code -1073741819"}}}),
    // clang-format on
    [](const testing::TestParamInfo<ExitCase>& row) { return row.param.name; });

// The record of a fresh server that is left without clients to see whether it ends by itself.
// Without a pipe there was nothing to watch, so that row passes an empty end.
IdleRecord Idle(bool with_pipe, const ProcessEnd& end) {
  IdleRecord record;
  // A name of its own for this server, which the failure line for a missing pipe repeats.
  record.session = u"S1I";
  record.with_pipe = with_pipe;
  record.end = end;
  return record;
}

struct IdleCase {
  const char* name;
  IdleRecord record;
  bool expect_exit;
  // A single line, since the idle check has one rule; it is there even when the check is skipped.
  Line line;
};

void PrintTo(const IdleCase& row, std::ostream* os) { *os << row.name; }

class IdleJudgements : public testing::TestWithParam<IdleCase> {};

TEST_P(IdleJudgements, GiveTheIdleLine) {
  KeptReport kept;
  CheckerArguments arguments;
  // Without this switch the judge gives a skip line, which is why the NotAskedFor row can do with
  // an empty record.
  arguments.expect_exit = GetParam().expect_exit;
  JudgeIdle(GetParam().record, arguments, kept.Report());
  kept.Expect({GetParam().line});
}

// The second number of Ended and the one of Running are milliseconds since the last client:
// Ended(0, 40) gives "40 ms after its last client". A server that keeps running fails here, as
// expect_exit is set in that row.
INSTANTIATE_TEST_SUITE_P(
    Rows, IdleJudgements,
    testing::Values(
        // clang-format off
        //       name                      record                          expect_exit  line
        IdleCase{"NotAskedFor",            IdleRecord{},                   false,       {"skip", kRuleIdle, "waited for only with --expect-exit"}},
        IdleCase{"EndsByItself",           Idle(true, Ended(0, 40)),       true,        {"ok", kRuleIdle, "it ended with exit code 0, 40 ms after its last client"}},
        IdleCase{"StaysRunning",           Idle(true, Running(5000)),      true,        {"FAIL", kRuleIdle, "expected the server to end (--expect-exit); came: still running 5000 ms after its last client; to fix: end by itself after a time without clients"}},
        IdleCase{"FreshServerWithoutPipe", Idle(false, {}),                true,        {"FAIL", kRuleIdle, "expected a server to watch; came: a fresh server for the session S1I did not start or make its pipe; to fix: see above"}}),
    // clang-format on
    [](const testing::TestParamInfo<IdleCase>& row) { return row.param.name; });

}  // namespace

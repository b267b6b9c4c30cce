/*
 * Feeds hand-made traffic records to JudgeTraffic and checks the report lines it writes; no server
 * is started and no pipe is opened here. Small builders turn lists of exchanges into client
 * groups, a table row joins five such groups with the watch counts and the way the server ended,
 * and one parameterized test copies the row into a TrafficRecord and compares the kept report with
 * the row's lines. The constants stand for traffic that went well, so a row can replace just the
 * part that went wrong. Two plain tests then cover the process ids of a record and the counters of
 * a group.
 */
#include "checker/traffic_judge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/check_rules.h"
#include "judged_lines.h"

namespace {

// A client told to hang up expects no reply, so kHungUp is its success. Another end, such as kBusy
// in the row HangUpFindsNoInstance, counts as a failure of the hang-up group.
bool HungUpAsAsked(const Exchange& exchange) { return exchange.end == ExchangeEnd::kHungUp; }

// A group of clients counted as the Windows half counts them, each judged by
// good.
ClientGroup Group(const std::vector<Exchange>& clients, bool (*good)(const Exchange&) = Served) {
  // The clients are added in list order, and that order matters: the group numbers them from 1 and
  // keeps the first failure. In ReplyNotANumber six good replies come before "ok", so the expected
  // line names client 7.
  ClientGroup group;
  for (const Exchange& client : clients) group.Add(client, good(client));
  return group;
}
// The vector wants an unsigned size while the counts here are int, hence the cast. A negative
// count would become a huge size, so count must be zero or more.
std::vector<Exchange> Times(int count, const Exchange& exchange) {
  return std::vector<Exchange>(static_cast<std::size_t>(count), exchange);
}
// The list is taken by value, so the caller's own list stays as it was. The added exchange becomes
// the last client: two good ones and then a busy one make the busy one client 3.
std::vector<Exchange> Then(std::vector<Exchange> first, const Exchange& last) {
  first.push_back(last);
  return first;
}
// The mark is separate from how the exchange ended, so a client can carry it and still get its
// reply. The PipeNeverMissing line counts marks, not kNoPipe ends: the crash row has five clients
// that ended with kNoPipe but two marked ones, and expects "2 of 71 clients".
Exchange FoundNoPipeFirst(Exchange exchange) {
  exchange.saw_no_pipe = true;
  return exchange;
}

// The groups below are built from this object when the program starts, and objects of one source
// file are initialized in the order they are declared, so it has to stay above them.
const Exchange kZero = ReplyOf(u"0");
const ClientGroup kAllServed = Group(Times(kBurstClients, kZero));
// One client that got its reply. It fills the three steps made by a single client: the late
// reader, the client after it and the client after the hang-ups.
const ClientGroup kOneReplied = Group({kZero}, Replied);
// The number three shows up in the expected texts "3 clients connected and hung up" and "after 3
// clients hung up", so changing it means changing those lines as well.
const ClientGroup kThreeHungUp = Group(Times(3, Ending(ExchangeEnd::kHungUp)), HungUpAsAsked);

// The watch and the rounds in which every instance was let go at once.
struct Watch {
  // Counts every look, the missing ones included: 500 looks with 2 missing are reported as "2 of
  // 500 looks".
  int looks;
  int looks_missing;
  // Unlike looks, this leaves out the rounds in which the pipe was missing. The reported total is
  // the sum of both fields: 63 and 1 give "1 of 64 rounds", and 0 and 64 give "64 of 64 rounds".
  int rounds;
  int rounds_missing;
  // Added to the clients of the five groups for the total in the PipeNeverMissing line. With 127
  // here and 46 in the groups, the row PipeMissingInARound expects 173 clients.
  int release_clients;
};
// The values follow the field order of Watch. The expected line spells the rounds out as 64, so it
// depends on the value of kReleaseRounds.
constexpr Watch kNeverMissing = {500, 0, kReleaseRounds, 0, 128};

struct TrafficCase {
  // Also becomes the name of the generated test, so it must be unique within the table and hold
  // nothing but letters, digits and underscores.
  const char* name;
  // A row may end this group at its first failure. The report still says "client 3 of 40" for a
  // group of three, while the PipeNeverMissing line counts the clients really present: 3 + 1 + 1 +
  // 3 + 1 + 128 = 137.
  ClientGroup bursts;
  ClientGroup slow;
  ClientGroup after_slow;
  // This group and after_hang_ups share the one HangUp line. A failure in either turns it to FAIL,
  // with a text that tells which of the two it was.
  ClientGroup hang_ups;
  ClientGroup after_hang_ups;
  Watch watch;
  // With a running server, a failed line tells what the client met and how to fix it. With an
  // ended one, the way the server ended is put into the line as well.
  ProcessEnd server;
  // One entry per rule, in the order of the table's heading. A text may be just a piece of the
  // reported line, such as "141 clients", where the row cares about nothing else in it.
  std::vector<Line> lines;
};

// GoogleTest calls this when it prints a parameter; without it a failure would show the raw bytes
// of the row. It must stay in the same namespace as TrafficCase to be found.
void PrintTo(const TrafficCase& row, std::ostream* os) { *os << row.name; }

class TrafficJudgements : public testing::TestWithParam<TrafficCase> {};

TEST_P(TrafficJudgements, GiveOneLinePerRule) {
  const TrafficCase& c = GetParam();
  TrafficRecord record;
  record.bursts = c.bursts;
  record.slow = c.slow;
  record.after_slow = c.after_slow;
  record.hang_ups = c.hang_ups;
  record.after_hang_ups = c.after_hang_ups;
  record.looks = c.watch.looks;
  record.looks_missing = c.watch.looks_missing;
  record.rounds = c.watch.rounds;
  record.rounds_missing = c.watch.rounds_missing;
  record.release_clients = c.watch.release_clients;
  record.server = c.server;
  KeptReport kept;
  // The 1000 is the reply limit in milliseconds that the judge puts into its text, as in "it got
  // no reply within 1000 ms" of the row NextAfterTheLateReaderWaits.
  JudgeTraffic(record, 1000, kept.Report());
  kept.Expect(c.lines);
}

// The lines of the rules that a row leaves to pass.
const Line kBurstsOk = {"ok", kRuleSeveralClients,
                        "40 NO_OP requests answered, 20 one after another and 4 clients at a time for 20"};
const Line kSlowOk = {
    "ok", kRuleReplyBeforeDisconnect,
    "the reply \"0\", read 300 ms after the request, while the other clients came and went"};
const Line kAfterSlowOk = {"ok", kRuleSlowReader, "the next client was served once the late reader had gone"};
const Line kHangUpsOk = {"ok", kRuleHangUp,
                         "3 clients connected and hung up one after another; the next was served"};
// 40 + 1 + 1 + 3 + 1 clients and 128 in the rounds.
const Line kNeverMissingOk = {"ok", kRulePipeNeverMissing,
                              "there at each of 500 looks while 174 clients came and went, and 64 rounds in "
                              "which every instance was taken "
                              "and let go at once"};

INSTANTIATE_TEST_SUITE_P(
    Rows, TrafficJudgements,
    testing::Values(
        // clang-format off
        //          name                        bursts                                                       slow                                                    after_slow                                   hang_ups                                                                                              after_hang_ups                                   watch                                 server                    lines: SeveralClients, ReplyBeforeDisconnect, SlowReader, HangUp, PipeNeverMissing
        TrafficCase{"ServerThatKeepsEveryRule", kAllServed,                                                  kOneReplied,                                            kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     kNeverMissing,                        Running(0),               {kBurstsOk, kSlowOk, kAfterSlowOk, kHangUpsOk, kNeverMissingOk}},
        TrafficCase{"ReplyNotANumber",          Group(Then(Times(6, kZero), ReplyOf(u"ok"))),                kOneReplied,                                            kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     {500, 0, 64, 0, 128},                 Running(0),               {{"FAIL", kRuleSeveralClients, "came: client 7 of 40 got the reply \"ok\"; to fix: begin every reply with a decimal number"}, kSlowOk, kAfterSlowOk, kHangUpsOk, {"ok", kRulePipeNeverMissing, "141 clients"}}},
        TrafficCase{"BurstClientFindsEveryInstanceBusy", Group(Then(Times(2, kZero), Ending(ExchangeEnd::kBusy, 231))), kOneReplied,                           kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     kNeverMissing,                        Running(0),               {{"FAIL", kRuleSeveralClients, "client 3 of 40 got every instance busy (error 231); to fix: create more instances"}, kSlowOk, kAfterSlowOk, kHangUpsOk, {"ok", kRulePipeNeverMissing, "137 clients"}}},
        // Once the server has crashed, every line names the crash, not what its clients met.
        TrafficCase{"ServerCrashedUnderTraffic", Group(Then(Times(2, kZero), FoundNoPipeFirst(Ending(ExchangeEnd::kNoPipe, 2)))), Group({FoundNoPipeFirst(Ending(ExchangeEnd::kNoPipe, 2))}, Replied), Group({Ending(ExchangeEnd::kNoPipe, 2)}, Replied), Group({Ending(ExchangeEnd::kNoPipe, 2)}, HungUpAsAsked), Group({Ending(ExchangeEnd::kNoPipe, 2)}, Replied), {300, 280, 0, 64, 64}, Ended(0xC0000005, 0), {{"FAIL", kRuleSeveralClients, "client 3 of 40 got no pipe (error 2); the server had ended with a crash: exception 0xC0000005 (access violation); to fix: run the server under a debugger"}, {"FAIL", kRuleReplyBeforeDisconnect, "came: no pipe (error 2); the server had ended with a crash"}, {"FAIL", kRuleSlowReader, "it got no pipe (error 2); the server had ended with a crash"}, {"FAIL", kRuleHangUp, "client 1 that was to hang up got no pipe (error 2); the server had ended with a crash: exception 0xC0000005 (access violation); to fix: run the server under a debugger"}, {"FAIL", kRulePipeNeverMissing, "missing at 280 of 300 looks, for 2 of 71 clients and in 64 of 64 rounds in which every instance was taken and let go at once; the server had ended with a crash: exception 0xC0000005 (access violation); to fix: run the server under a debugger"}}},
        TrafficCase{"DisconnectsBeforeTheLateRead", kAllServed,                                              Group({Ending(ExchangeEnd::kDropped, 109)}, Replied),   kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     kNeverMissing,                        Running(0),               {kBurstsOk, {"FAIL", kRuleReplyBeforeDisconnect, "expected the reply still there for a client that reads it 300 ms after the request; came: accepted, then closed or disconnected without a reply (error 109); to fix: write the reply, then wait until the client closes its end"}, kAfterSlowOk, kHangUpsOk, kNeverMissingOk}},
        TrafficCase{"LateReaderGets8BitText",   kAllServed,                                                  Group({Ending(ExchangeEnd::kNotUtf16)}, Replied),       kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     kNeverMissing,                        Running(0),               {kBurstsOk, {"FAIL", kRuleReplyBeforeDisconnect, "to fix: write every reply as UTF-16LE text"}, kAfterSlowOk, kHangUpsOk, kNeverMissingOk}},
        TrafficCase{"NextAfterTheLateReaderWaits", kAllServed,                                               kOneReplied,                                            Group({Ending(ExchangeEnd::kNoReply)}, Replied), kThreeHungUp,                                                                                     kOneReplied,                                     kNeverMissing,                        Running(0),               {kBurstsOk, kSlowOk, {"FAIL", kRuleSlowReader, "expected the next client served; came: it got no reply within 1000 ms; to fix: when a client is slow to read its reply"}, kHangUpsOk, kNeverMissingOk}},
        TrafficCase{"HangUpFindsNoInstance",    kAllServed,                                                  kOneReplied,                                            kOneReplied,                                 Group({Ending(ExchangeEnd::kHungUp), Ending(ExchangeEnd::kHungUp), Ending(ExchangeEnd::kBusy, 231)}, HungUpAsAsked), kOneReplied,                   kNeverMissing,                        Running(0),               {kBurstsOk, kSlowOk, kAfterSlowOk, {"FAIL", kRuleHangUp, "expected every client that connects taken by an instance; came: client 3 that was to hang up got every instance busy (error 231); to fix: when the read of a request fails"}, kNeverMissingOk}},
        TrafficCase{"NextAfterHangUpsNotServed", kAllServed,                                                 kOneReplied,                                            kOneReplied,                                 kThreeHungUp,                                                                                         Group({Ending(ExchangeEnd::kDropped, 109)}, Replied), kNeverMissing,                   Running(0),               {kBurstsOk, kSlowOk, kAfterSlowOk, {"FAIL", kRuleHangUp, "expected the next client served; came: after 3 clients hung up, the next got accepted, then closed or disconnected without a reply (error 109); to fix: when the read of a request fails"}, kNeverMissingOk}},
        TrafficCase{"PipeMissingAtALook",       kAllServed,                                                  kOneReplied,                                            kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     {500, 2, 64, 0, 128},                 Running(0),               {kBurstsOk, kSlowOk, kAfterSlowOk, kHangUpsOk, {"FAIL", kRulePipeNeverMissing, "came: missing at 2 of 500 looks, for 0 of 174 clients and in 0 of 64 rounds in which every instance was taken and let go at once; to fix: keep every instance while the server runs"}}},
        TrafficCase{"PipeMissingInARound",      kAllServed,                                                  kOneReplied,                                            kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     {500, 0, 63, 1, 127},                 Running(0),               {kBurstsOk, kSlowOk, kAfterSlowOk, kHangUpsOk, {"FAIL", kRulePipeNeverMissing, "missing at 0 of 500 looks, for 0 of 173 clients and in 1 of 64 rounds"}}},
        // A client that found no pipe while it waited for a busy one was still served, and still met the fault.
        TrafficCase{"ServedClientFoundNoPipeFirst", Group(Then(Times(39, kZero), FoundNoPipeFirst(kZero))),  kOneReplied,                                            kOneReplied,                                 kThreeHungUp,                                                                                         kOneReplied,                                     kNeverMissing,                        Running(0),               {kBurstsOk, kSlowOk, kAfterSlowOk, kHangUpsOk, {"FAIL", kRulePipeNeverMissing, "missing at 0 of 500 looks, for 1 of 174 clients"}}}),
    // clang-format on
    [](const testing::TestParamInfo<TrafficCase>& row) { return row.param.name; });

// Two clients of the first group share process 7, and a client of another group has process 9. The
// result is a set, so the repeated 7 appears once, and the groups left empty add nothing.
TEST(TrafficRecord, ServingProcessesAreThoseOfEveryGroup) {
  Exchange by_first = kZero;
  by_first.server_process_id = 7;
  Exchange by_second = kZero;
  by_second.server_process_id = 9;
  TrafficRecord record;
  record.bursts = Group({by_first, by_first});
  record.after_hang_ups = Group({by_second}, Replied);
  // 0: no instance took the client, or the system could not say.
  record.slow = Group({Ending(ExchangeEnd::kNoPipe)}, Replied);
  EXPECT_EQ((std::set<uint32_t>{7, 9}), ServingProcesses(record));
}

TEST(TrafficRecord, AGroupKeepsItsFirstFailureAndItsLastClient) {
  // Judged by the default, Served: clients 2 and 3 fail, 1 and 4 pass. That gives four clients and
  // two failures.
  const ClientGroup group =
      Group({kZero, Ending(ExchangeEnd::kBusy, 231), Ending(ExchangeEnd::kNoReply), kZero});
  EXPECT_EQ(4, group.clients);
  EXPECT_EQ(2, group.failures);
  // The number counts from 1, and the second failure must not replace the first: client 2 with
  // kBusy is kept, not client 3 with kNoReply.
  EXPECT_EQ(2, group.first_failure_number);
  EXPECT_EQ(ExchangeEnd::kBusy, group.first_failure.end);
  // The last client is kept whether it failed or not; here it is the fourth, which got its reply.
  EXPECT_EQ(ExchangeEnd::kReplied, group.last.end);
  EXPECT_FALSE(group.AllGood());
}

}  // namespace

/*
 * Counts what groups of clients met and turns the counts into the report's lines on traffic.
 * ClientGroup::Add takes in one exchange at a time and keeps the totals, the last exchange and the
 * first bad one. Once the record is complete, JudgeTraffic runs a TrafficJudge over it, which
 * works out the advice for an ended server once and lets it replace the advice of each failing
 * rule. ServingProcesses merges the process ids that the groups collected.
 */
#include "checker/traffic_judge.h"

#include <string>

#include "checker/check_rules.h"
#include "checker/report_numbers.h"

namespace {

// The record's groups, each once.
template <typename Visit>
void ForEachGroup(const TrafficRecord& record, Visit visit) {
  // A group added to TrafficRecord must be listed here too, or its clients are left out of
  // JudgeNeverMissing's totals and its servers out of ServingProcesses.
  for (const ClientGroup* group :
       {&record.bursts, &record.slow, &record.after_slow, &record.hang_ups, &record.after_hang_ups}) {
    visit(*group);
  }
}

// Holds references to the record and the report, so it must not outlive them; JudgeTraffic makes
// one for a single Run.
class TrafficJudge {
 public:
  TrafficJudge(const TrafficRecord& record, uint32_t reply_wait_ms, CheckReport& report)
      : record_(record), reply_wait_ms_(reply_wait_ms), report_(report) {
    // For a server that still runs end_ stays empty, so Met and Fix ask record_.server.ended
    // before they use it.
    if (record.server.ended) end_ = AdviseOnEnd(record.server.exit_code, EndMoment::kWhileServing);
  }

  void Run() {
    // JudgeSlowReader writes two lines and the others one each, whatever the outcome, which makes
    // the five rules.
    JudgeBursts();
    JudgeSlowReader();
    JudgeHangUps();
    JudgeNeverMissing();
  }

 private:
  // How the server's end, when it has ended, explains what a client met.
  std::string Met(const ClientGroup& group) const {
    // For a group with a failure only: in a good one first_failure is still a default Exchange,
    // and the text would describe a client that never was.
    const std::string met = DescribeExchange(group.first_failure, reply_wait_ms_);
    return record_.server.ended ? met + "; the server had ended with " + end_.seen : met;
  }
  // The fix for what a client met: the end's, when the server has ended.
  std::string Fix(const std::string& otherwise) const { return record_.server.ended ? end_.fix : otherwise; }

  void JudgeBursts() {
    const ClientGroup& bursts = record_.bursts;
    // AllGood also holds for a group without clients, so the bursts must have been run before. The
    // pass quotes the planned numbers: 20 one after another and 4 * 5 = 20 at a time, 40 in all.
    if (bursts.AllGood()) {
      report_.Pass(kRuleSeveralClients, Decimal(kBurstClients) + " NO_OP requests answered, " +
                                            Decimal(kBackToBackClients) + " one after another and " +
                                            Decimal(kConcurrentThreads) + " clients at a time for " +
                                            Decimal(kConcurrentClients));
      return;
    }
    report_.Fail(kRuleSeveralClients, "every client served with a reply that begins with a decimal number",
                 "client " + Decimal(bursts.first_failure_number) + " of " + Decimal(kBurstClients) +
                     " got " + Met(bursts),
                 Fix(AdviseOn(bursts.first_failure)));
  }

  void JudgeSlowReader() {
    const ClientGroup& slow = record_.slow;
    const std::string late = "read " + Decimal(kSlowReaderMs) + " ms after the request";
    if (slow.AllGood()) {
      // A good group has no first_failure, so the pass describes the last exchange instead.
      report_.Pass(kRuleReplyBeforeDisconnect, DescribeExchange(slow.last, reply_wait_ms_) + ", " + late +
                                                   ", while the other clients came and went");
    } else {
      // A reply in the wrong encoding did arrive, so advice about disconnecting too early would
      // mislead; that case gets kUtf16Advice. For an ended server Fix replaces either one.
      report_.Fail(kRuleReplyBeforeDisconnect,
                   "the reply still there for a client that reads it " + Decimal(kSlowReaderMs) +
                       " ms after the request",
                   Met(slow),
                   Fix(slow.first_failure.end == ExchangeEnd::kNotUtf16
                           ? std::string(kUtf16Advice)
                           : "write the reply, then wait until the client closes its end (a read fails with "
                             "ERROR_BROKEN_PIPE) or flush the pipe, and only then disconnect: "
                             "DisconnectNamedPipe throws "
                             "away a reply that has not been read"));
    }
    // Judged whatever became of the late reader: a server may lose that reply and still serve the
    // next client, which fails one rule and passes the other.
    if (record_.after_slow.AllGood()) {
      report_.Pass(kRuleSlowReader, "the next client was served once the late reader had gone");
    } else {
      report_.Fail(
          kRuleSlowReader, "the next client served", "it got " + Met(record_.after_slow),
          Fix("when a client is slow to read its reply or to close, go on with the next client on the "
              "same instance (disconnect it and connect it again); never end the instance's thread or "
              "close the instance because of one client"));
    }
  }

  void JudgeHangUps() {
    const ClientGroup& hang_ups = record_.hang_ups;
    // Made before the outcome is known because both failures below share it.
    const std::string fix =
        Fix("when the read of a request fails (ERROR_BROKEN_PIPE: the client has gone), disconnect the "
            "instance and connect it again for the next client; never end its thread or close it");
    // The clients that hang up come first. If one of them was not taken as it should be, that is
    // the finding, and the client after them is not mentioned.
    if (!hang_ups.AllGood()) {
      report_.Fail(
          kRuleHangUp, "every client that connects taken by an instance",
          "client " + Decimal(hang_ups.first_failure_number) + " that was to hang up got " + Met(hang_ups),
          fix);
    } else if (!record_.after_hang_ups.AllGood()) {
      report_.Fail(kRuleHangUp, "the next client served",
                   "after " + Decimal(hang_ups.clients) + " clients hung up, the next got " +
                       Met(record_.after_hang_ups),
                   fix);
    } else {
      report_.Pass(kRuleHangUp, Decimal(hang_ups.clients) +
                                    " clients connected and hung up one after another; the next was served");
    }
  }

  void JudgeNeverMissing() {
    int clients_without_pipe = 0;
    // The clients of the release rounds belong to no group, so the sum starts with them: 128 of
    // them and 40 burst clients make 168 before the other groups are added.
    int clients = record_.release_clients;
    ForEachGroup(record_, [&](const ClientGroup& group) {
      clients_without_pipe += group.found_no_pipe;
      clients += group.clients;
    });
    const std::string watched = Decimal(record_.looks) + " looks while " + Decimal(clients) +
                                " clients came and went, and " + Decimal(record_.rounds) +
                                " rounds in which every instance was taken and let go at once";
    // Three separate watches, and a single miss in any of them fails the rule, because one client
    // that finds no pipe is enough to start another server.
    if (record_.looks_missing == 0 && clients_without_pipe == 0 && record_.rounds_missing == 0) {
      report_.Pass(kRulePipeNeverMissing, "there at each of " + watched);
      return;
    }
    // Met cannot be used here: the misses are totals over looks, clients and rounds, not the first
    // failure of one group. So the server's end is added by hand.
    const std::string ended =
        record_.server.ended ? "; the server had ended with " + end_.seen : std::string();
    report_.Fail(
        kRulePipeNeverMissing, "the pipe there whenever a client looks",
        "missing at " + Decimal(record_.looks_missing) + " of " + Decimal(record_.looks) + " looks, for " +
            Decimal(clients_without_pipe) + " of " + Decimal(clients) + " clients and in " +
            Decimal(record_.rounds_missing) + " of " + Decimal(kReleaseRounds) +
            " rounds in which every instance was taken and let go at once" + ended,
        Fix("keep every instance while the server runs: after a client, disconnect the instance "
            "(DisconnectNamedPipe) and connect it again (ConnectNamedPipe) instead of closing it and "
            "creating a new one; a client that finds no pipe starts another server"));
  }

  const TrafficRecord& record_;
  const uint32_t reply_wait_ms_;
  CheckReport& report_;
  EndAdvice end_;
};

}  // namespace

void ClientGroup::Add(const Exchange& exchange, bool good) {
  // Counted before anything else, so that first_failure_number below starts at 1: if the third
  // client is the first bad one, it gets 3.
  ++clients;
  last = exchange;
  // Done for good and bad exchanges alike, since a server that served a client badly still served
  // it. 0 is left out so that it never passes for a process.
  if (exchange.server_process_id != 0) server_process_ids.insert(exchange.server_process_id);
  if (exchange.saw_no_pipe) ++found_no_pipe;
  // failures rises only when good is false, and the old value is compared, so only the first bad
  // exchange is kept. Good, bad, bad gives failures 2 and first_failure_number 2.
  if (!good && failures++ == 0) {
    first_failure = exchange;
    first_failure_number = clients;
  }
}

void JudgeTraffic(const TrafficRecord& record, uint32_t reply_wait_ms, CheckReport& report) {
  // The temporary lives until the end of this statement, so its references to record and report
  // stay valid throughout Run.
  TrafficJudge(record, reply_wait_ms, report).Run();
}

std::set<uint32_t> ServingProcesses(const TrafficRecord& record) {
  std::set<uint32_t> servers;
  // A process that served several groups appears once, as the set drops duplicates. The release
  // rounds add no ids, since the record keeps only their number of clients.
  ForEachGroup(record, [&](const ClientGroup& group) {
    servers.insert(group.server_process_ids.begin(), group.server_process_ids.end());
  });
  return servers;
}

#include "checker/exit_judge.h"

#include "checker/check_rules.h"
#include "checker/end_advice.h"
#include "checker/report_numbers.h"
#include "checker/start_judge.h"

namespace {

std::string Clients(std::size_t count) {
  return Decimal(static_cast<long long>(count)) + (count == 1 ? " client" : " clients");
}

void JudgeExitReply(const Exchange& exit, uint32_t reply_wait_ms, CheckReport& report) {
  if (exit.end == ExchangeEnd::kReplied) {
    report.Pass(kRuleExitReply, DescribeExchange(exit, reply_wait_ms));
    return;
  }
  report.Fail(kRuleExitReply, "a reply to EXIT (the client waits for it, and ends with -1 without one)",
              DescribeExchange(exit, reply_wait_ms),
              exit.end == ExchangeEnd::kDropped || exit.end == ExchangeEnd::kNoReply
                  ? "write the reply to EXIT and wait until its client has gone (or flush the pipe) before "
                    "ending the process: ending is the server's choice, the reply is not"
                  : AdviseOn(exit));
}

void JudgeEarlyClient(const ExitRecord& record, uint32_t reply_wait_ms, CheckReport& report) {
  const Exchange& early = record.early;
  if (!record.with_early_client) {
    report.Pass(kRuleClientBeforeExit, "not checked: the pipe has one instance, which the EXIT client takes");
  } else if (!record.early_connected) {
    report.Fail(kRuleClientBeforeExit, "an instance to take a client before EXIT",
                "it got " + DescribeExchange(early, reply_wait_ms), AdviseOn(early));
  } else if (early.end == ExchangeEnd::kReplied) {
    report.Pass(kRuleClientBeforeExit, DescribeExchange(early, reply_wait_ms) + ", its request sent " +
                                           Decimal(record.hold_ms) + " ms after the EXIT client had gone");
  } else if (record.under_early.ended) {
    report.Fail(
        kRuleClientBeforeExit, "the client served after the reply to EXIT",
        "the server ended with " + Signed(record.under_early.exit_code) +
            " while the client was connected; it got " + DescribeExchange(early, reply_wait_ms),
        "after EXIT, let every instance finish the client it has (read its request, reply, wait until "
        "it has gone) before the process ends; close only the instances without a client");
  } else {
    report.Fail(kRuleClientBeforeExit, "the client served after the reply to EXIT",
                "it got " + DescribeExchange(early, reply_wait_ms), AdviseOn(early));
  }
}

// Each late client must be served or find no instance; one that an
// instance takes and nobody serves would fail with -1 when the process
// ends.
void JudgeLateClients(const std::vector<Exchange>& late, uint32_t reply_wait_ms, CheckReport& report) {
  int served = 0;
  int refused = 0;
  int closing = 0;
  for (std::size_t i = 0; i < late.size(); ++i) {
    const Exchange& client = late[i];
    if (client.end == ExchangeEnd::kReplied) {
      ++served;
    } else if (!client.Accepted()) {
      ++refused;
    } else if (i > 0 && FoundInstanceClosing(client)) {
      // The first came while the EXIT client held its end: no instance
      // of it can have been closing.
      ++closing;
    } else {
      report.Fail(kRuleClientDuringEnd, "each client served or finding no pipe",
                  "client " + Decimal(static_cast<long long>(i) + 1) +
                      " after the reply to EXIT was accepted and got " +
                      DescribeExchange(client, reply_wait_ms),
                  client.end == ExchangeEnd::kNotUtf16 || client.end == ExchangeEnd::kOtherServer
                      ? AdviseOn(client)
                      : "once the end is decided, go on serving every client an instance takes until the "
                        "process ends, or close each instance at once: an instance left open accepts clients "
                        "that nobody serves");
      return;
    }
  }
  report.Pass(kRuleClientDuringEnd, Clients(late.size()) + " after the reply to EXIT, the first while the " +
                                        "EXIT client still held its end: " + Decimal(served) + " served, " +
                                        Decimal(refused) + " found no free instance or no pipe, " +
                                        Decimal(closing) + " an instance that was closing");
}

}  // namespace

void JudgeExit(const ExitRecord& record, const CheckerArguments& arguments, CheckReport& report) {
  if (record.before.ended) {
    const EndAdvice end = AdviseOnEnd(record.before.exit_code, EndMoment::kWhileServing);
    for (const char* rule : {kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd}) {
      report.Fail(rule, "a server to ask for EXIT",
                  "not checked: the server had already ended with " + end.seen, end.fix);
    }
    report.Pass(kRuleExit,
                "not asked: the server had already ended with exit code " + Signed(record.before.exit_code));
    return;
  }
  JudgeExitReply(record.exit, arguments.reply_wait_ms, report);
  JudgeEarlyClient(record, arguments.reply_wait_ms, report);
  JudgeLateClients(record.late, arguments.reply_wait_ms, report);
  if (record.exit.end != ExchangeEnd::kReplied) {
    // Nothing to wait for: the server was not told.
    const std::string came = "EXIT got " + DescribeExchange(record.exit, arguments.reply_wait_ms);
    if (arguments.expect_exit) {
      report.Fail(kRuleExit, "the server to end (--expect-exit)", came, "answer EXIT, then end");
    } else {
      report.Pass(kRuleExit, "not waited for: " + came + "; not required without --expect-exit");
    }
    return;
  }
  JudgeEnd(
      kRuleExit, record.after_exit,
      "after the reply to EXIT (" + DescribeExchange(record.exit, arguments.reply_wait_ms) + ") was read",
      "end the process once the reply to EXIT has been delivered", arguments, report);
}

void JudgeIdle(const IdleRecord& record, const CheckerArguments& arguments, CheckReport& report) {
  if (!arguments.expect_exit) {
    report.Skip(kRuleIdle, "waited for only with --expect-exit");
  } else if (!record.with_pipe) {
    report.Fail(
        kRuleIdle, "a server to watch",
        "a fresh server for the session " + Utf8Text(record.session) + " did not start or make its pipe",
        kSeeAbove);
  } else {
    JudgeEnd(kRuleIdle, record.end, "after its last client", "end by itself after a time without clients",
             arguments, report);
  }
}

void JudgeEnd(const char* rule, const ProcessEnd& end, const std::string& situation, const std::string& fix,
              const CheckerArguments& arguments, CheckReport& report) {
  const std::string after = Decimal(static_cast<long long>(end.after_ms)) + " ms " + situation;
  if (end.ended) {
    report.Pass(rule, "it ended with exit code " + Signed(end.exit_code) + ", " + after);
  } else if (arguments.expect_exit) {
    report.Fail(rule, "the server to end (--expect-exit)", "still running " + after, fix);
  } else {
    report.Pass(rule, "still running " + after + "; not required without --expect-exit");
  }
}

/*
 * Turns what was recorded of a server's pipe and of single requests into report lines: a pass with
 * what was seen, or a failure with what was expected, what was seen and how to mend it. The
 * functions keep no state and write only to the CheckReport they are given. Both request
 * judgements put the exchange into words first. When it fell short and the server has ended, the
 * advice comes from the exit code instead of from the exchange.
 */
#include "checker/serving_judge.h"

#include <string>

#include "checker/check_rules.h"
#include "checker/report_numbers.h"

void JudgePipeShape(const PipeShape& shape, uint32_t started_id, const std::set<uint32_t>& own_servers,
                    CheckReport& report) {
  // Without an open pipe there is nothing more to judge, so both rules fail here with the same
  // error. Each needs its own line, or it would be absent from the report.
  if (!shape.opened) {
    for (const char* rule : {kRuleOwnPipe, kRuleMessagePipe}) {
      report.Fail(rule, "a pipe that a client can open", "error " + Decimal(shape.open_error),
                  "let the server's own user open the pipe for reading and writing");
    }
    return;
  }
  // 0 must be tested before the set is searched: it is no process id, and would otherwise be
  // reported as a foreign server.
  if (shape.server_process_id == 0) {
    report.Pass(kRuleOwnPipe, "not known: the system did not say which process serves the pipe");
  } else if (own_servers.count(shape.server_process_id) > 0) {
    report.Pass(kRuleOwnPipe, "process " + Decimal(shape.server_process_id) + ", the started server");
  } else {
    // started_id only words this message. The choice was made by own_servers, which may hold more
    // than one process.
    report.Fail(kRuleOwnPipe, "the pipe served by process " + Decimal(started_id) + ", the started server",
                "process " + Decimal(shape.server_process_id) + " serves it", kOtherServerAdvice);
  }
  // Quoted by the pass only. A max_instances of 255 or more reads "unlimited instances", 4 reads
  // "4 instances".
  const std::string seen =
      "buffers " + Decimal(shape.in_buffer) + " bytes in, " + Decimal(shape.out_buffer) + " out; " +
      (shape.max_instances >= kUnlimitedInstances ? std::string("unlimited") : Decimal(shape.max_instances)) +
      " instances";
  // Both must hold. Below this return at least one of them is false, and the failure says which.
  if (shape.message_type && shape.message_read_mode) {
    report.Pass(kRuleMessagePipe, "message type, " + seen);
    return;
  }
  // Type and read mode each as they came: a message-type pipe may still
  // refuse message read mode, and an unread type is no byte type.
  const std::string type = !shape.info_read
                               ? "GetNamedPipeInfo failed with error " + Decimal(shape.info_error)
                           : shape.message_type ? std::string("a message-type pipe")
                                                : std::string("a byte-type pipe");
  const std::string read_mode =
      shape.message_read_mode ? std::string("PIPE_READMODE_MESSAGE accepted")
                              : "PIPE_READMODE_MESSAGE refused with error " + Decimal(shape.read_mode_error);
  // One line carries both findings, such as "a message-type pipe, PIPE_READMODE_MESSAGE refused
  // with error 5".
  report.Fail(kRuleMessagePipe, "a message-type pipe (the client reads it in message mode)",
              type + ", " + read_mode,
              "create every instance with PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE");
}

void JudgeRequest(const char* rule, const RequestRecord& record, uint32_t reply_wait_ms,
                  CheckReport& report) {
  const Exchange& exchange = record.exchange;
  const std::string seen = DescribeExchange(exchange, reply_wait_ms);
  // Served is asked before the server's end, so a server that replied properly passes even if the
  // record says it has ended.
  if (Served(exchange)) {
    report.Pass(rule, seen + " to " + Decimal(static_cast<long long>(record.request_units)) +
                          " units of request text");
  } else if (record.server.ended) {
    // An ended server explains the missing reply better than the exchange does. kWhileServing,
    // because requests come after the pipe was there.
    const EndAdvice end = AdviseOnEnd(record.server.exit_code, EndMoment::kWhileServing);
    report.Fail(rule, "a reply that begins with a decimal number",
                seen + "; the server had ended with " + end.seen, end.fix);
  } else {
    // The server still runs, so the exchange itself is all there is to advise on.
    report.Fail(rule, "a reply that begins with a decimal number", seen, AdviseOn(exchange));
  }
}

void JudgeReplyEncoding(const RequestRecord& record, uint32_t server_id, uint32_t reply_wait_ms,
                        CheckReport& report) {
  const Exchange& exchange = record.exchange;
  const std::string seen = DescribeExchange(exchange, reply_wait_ms);
  const std::string expected = "UTF-16LE text that the client reads as " + Decimal(server_id) +
                               " (the server's process id) or as an "
                               "error code below 0";
  const std::string bytes = Decimal(static_cast<long long>(exchange.reading.bytes));
  // The two branches for a missing reply come first, so that reading.value is compared only when
  // there is a reply. Its default of 0 would otherwise be reported as a number the server sent.
  if (!Replied(exchange) && record.server.ended) {
    const EndAdvice end = AdviseOnEnd(record.server.exit_code, EndMoment::kWhileServing);
    report.Fail(kRuleReplyEncoding, expected, seen + "; the server had ended with " + end.seen, end.fix);
  } else if (!Replied(exchange)) {
    report.Fail(kRuleReplyEncoding, expected, seen, AdviseOn(exchange));
  } else if (exchange.reading.value == static_cast<int32_t>(server_id)) {
    // The id is cast because the client reads a signed 32-bit number: an id of 4294967295 would
    // have to match -1. Equality is tested before the sign, so such an id is not taken for an
    // error code.
    report.Pass(kRuleReplyEncoding, seen + " in " + bytes + " bytes, the server's process id");
  } else if (exchange.reading.value < 0) {
    // Any negative number passes, -5 as well as -11; the line says that the id was not given.
    report.Pass(kRuleReplyEncoding,
                seen + " in " + bytes + " bytes, an error code: the server does not give its process id");
  } else {
    // Left are 0 and the positive numbers other than the id: with server_id 1234, a reply read as
    // 12 ends here.
    report.Fail(kRuleReplyEncoding, expected,
                seen + ", which the client reads as " + Decimal(exchange.reading.value),
                std::string("answer GET_PROCESS_ID with GetCurrentProcessId() in decimal, or with an error "
                            "code below 0 when the server does not know it; ") +
                    kUtf16Advice);
  }
}

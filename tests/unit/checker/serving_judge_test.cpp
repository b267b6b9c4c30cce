/*
 * Checks the lines reported by JudgePipeShape, which gives two (who serves the pipe, then its
 * message type), and by JudgeRequest and JudgeReplyEncoding, which give one per call. The three
 * parameterized suites follow one path: helpers build a record, the judge writes to a fresh
 * KeptReport, and Expect compares the lines in order. Request wraps an Exchange, with the server's
 * end where it matters, for both the request and the encoding rows. The arguments handed to the
 * judges, such as the limit of 1000 ms and the process id 4242, come back in the expected wording,
 * so the two must change together.
 */
#include "checker/serving_judge.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "checker/check_rules.h"
#include "judged_lines.h"

namespace {

// The started server is 7; 9 the second one the checker started.
const std::set<uint32_t> kOwnServers = {7, 9};

// A pipe as a client sees it once it has opened it.
PipeShape Opened(uint32_t server_process_id, bool message_type, bool message_read_mode,
                 uint32_t max_instances = kUnlimitedInstances) {
  PipeShape shape;
  shape.opened = true;
  shape.info_read = true;
  shape.message_type = message_type;
  // Both sizes are quoted in the rows as "buffers 67062 bytes in, 4096 out"; a change here must be
  // made there too.
  shape.in_buffer = 67062;
  shape.out_buffer = 4096;
  // The default must come out as "unlimited instances", while a plain count is printed as it is: 4
  // gives "4 instances".
  shape.max_instances = max_instances;
  shape.message_read_mode = message_read_mode;
  // The error follows from the mode, so a row can't hold an accepted read mode together with an
  // error. A refusal always carries 87, which the ByteTypePipe and MessageTypeRefusingReads rows
  // quote.
  shape.read_mode_error = message_read_mode ? 0 : 87;
  // 0 stands for a server the system did not name; ServerNotNamed expects "ok" for it, although 0
  // is not in kOwnServers.
  shape.server_process_id = server_process_id;
  return shape;
}
// Takes a copy of an opened shape and undoes the part that GetNamedPipeInfo would have filled. The
// read mode stays as it was, so the expected line can give the failed query and
// "PIPE_READMODE_MESSAGE accepted" side by side.
PipeShape InfoUnread(PipeShape shape) {
  shape.info_read = false;
  shape.info_error = 5;
  // With the type false and unread, a judge that looked at message_type before info_read would
  // wrongly report a byte-type pipe.
  shape.message_type = false;
  return shape;
}
// No server process and no type are known here, yet both lines are still due: each one fails with
// the open error, so that the report keeps the same number of lines.
PipeShape Refused(uint32_t error) {
  PipeShape shape;
  shape.open_error = error;
  return shape;
}

// The order of lines matters, since Expect pairs them with the printed ones by index: own pipe
// first, message pipe second.
struct ShapeCase {
  const char* name;
  PipeShape shape;
  std::vector<Line> lines;
};

// Found by GoogleTest through the row's namespace, so that a failing row is shown by its name and
// not as raw bytes.
void PrintTo(const ShapeCase& row, std::ostream* os) { *os << row.name; }

class ShapeJudgements : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeJudgements, GiveTheOwnAndMessageLines) {
  KeptReport kept;
  // 7 is the started server and kOwnServers holds every process that may serve the pipe. Process 9
  // therefore passes without being the started one, while 4444 fails, and the failure names 7 as
  // the one expected.
  JudgePipeShape(GetParam().shape, 7, kOwnServers, kept.Report());
  kept.Expect(GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShapeJudgements,
    testing::Values(
        // clang-format off
        //        name                       shape                               lines: OwnPipe, MessagePipe
        ShapeCase{"TheStartedServersPipe",   Opened(7, true, true),              {{"ok", kRuleOwnPipe, "process 7, the started server"}, {"ok", kRuleMessagePipe, "message type, buffers 67062 bytes in, 4096 out; unlimited instances"}}},
        ShapeCase{"ServedByTheSecondStarted", Opened(9, true, true, 4),          {{"ok", kRuleOwnPipe, "process 9"}, {"ok", kRuleMessagePipe, "4096 out; 4 instances"}}},
        ShapeCase{"ServerNotNamed",          Opened(0, true, true),              {{"ok", kRuleOwnPipe, "not known: the system did not say which process serves the pipe"}, {"ok", kRuleMessagePipe, "message type"}}},
        // Another process made the session's pipe first: the server under check may have made none.
        ShapeCase{"ServedByAnotherProcess",  Opened(4444, true, true),           {{"FAIL", kRuleOwnPipe, "expected the pipe served by process 7, the started server; came: process 4444 serves it; to fix: another process serves that pipe"}, {"ok", kRuleMessagePipe, "message type"}}},
        ShapeCase{"ByteTypePipe",            Opened(7, false, false),            {{"ok", kRuleOwnPipe, "process 7"}, {"FAIL", kRuleMessagePipe, "came: a byte-type pipe, PIPE_READMODE_MESSAGE refused with error 87; to fix: create every instance with PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE"}}},
        ShapeCase{"MessageTypeRefusingReads", Opened(7, true, false),            {{"ok", kRuleOwnPipe, "process 7"}, {"FAIL", kRuleMessagePipe, "came: a message-type pipe, PIPE_READMODE_MESSAGE refused with error 87"}}},
        // An unread type is no byte type.
        ShapeCase{"TypeNotRead",             InfoUnread(Opened(7, true, true)),  {{"ok", kRuleOwnPipe, "process 7"}, {"FAIL", kRuleMessagePipe, "came: GetNamedPipeInfo failed with error 5, PIPE_READMODE_MESSAGE accepted"}}},
        ShapeCase{"PipeRefusesTheClient",    Refused(5),                         {{"FAIL", kRuleOwnPipe, "expected a pipe that a client can open; came: error 5; to fix: let the server's own user open the pipe"}, {"FAIL", kRuleMessagePipe, "came: error 5"}}}),
    // clang-format on
    [](const testing::TestParamInfo<ShapeCase>& row) { return row.param.name; });

// The default server record stands for a row where the server's end plays no part, and 0 units for
// an empty request. The units are only a number to quote; no request text is built.
RequestRecord Request(const Exchange& exchange, const ProcessEnd& server = {}, std::size_t units = 0) {
  RequestRecord record;
  record.exchange = exchange;
  record.server = server;
  record.request_units = units;
  return record;
}

struct RequestCase {
  const char* name;
  RequestRecord record;
  Line line;
};

void PrintTo(const RequestCase& row, std::ostream* os) { *os << row.name; }

class RequestJudgements : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestJudgements, GiveTheRulesLine) {
  KeptReport kept;
  // The rule comes from the expected line itself. The test therefore shows that the judge reports
  // under the rule it is given, with advice to match, and not that it picks a rule.
  JudgeRequest(GetParam().line.rule, GetParam().record, 1000, kept.Report());
  kept.Expect({GetParam().line});
}

// An exit code is worded by its kind: 0xFFFFFFFE read as a signed number is the exit code -2,
// while 0xC00000FD stays hexadecimal and counts as a crash. In both rows the server's end also
// decides the advice, ahead of the client's own error 109 or 2.
INSTANTIATE_TEST_SUITE_P(
    Rows, RequestJudgements,
    testing::Values(
        // clang-format off
        //          name                          record                                                                  line
        RequestCase{"EmptyRequestServed",         Request(ReplyOf(u"0")),                                                 {"ok", kRuleEmptyRequest, "the reply \"0\" to 0 units of request text"}},
        RequestCase{"FullRequestServed",          Request(ReplyOf(u"-3 no such command"), {}, 512),                       {"ok", kRuleFullRequest, "the reply \"-3 no such command\" to 512 units of request text"}},
        RequestCase{"ReplyNotANumber",            Request(ReplyOf(u"OK")),                                                {"FAIL", kRuleEmptyRequest, "expected a reply that begins with a decimal number; came: the reply \"OK\"; to fix: begin every reply with a decimal number"}},
        RequestCase{"RequestTooLongToRead",       Request(Ending(ExchangeEnd::kWriteFailed, 234)),                        {"FAIL", kRuleFullRequest, "the request could not be written (error 234); to fix: read each request as one message of up to 67062 bytes"}},
        RequestCase{"NoReplyFromARunningServer",  Request(Ending(ExchangeEnd::kNoReply), Running(200)),                   {"FAIL", kRuleEmptyRequest, "came: no reply within 1000 ms; to fix: answer every request"}},
        // The server's end explains what its client met.
        RequestCase{"ServerCrashedOnTheRequest",  Request(Ending(ExchangeEnd::kDropped, 109), Ended(0xC00000FD, 10)),     {"FAIL", kRuleFullRequest, "came: accepted, then closed or disconnected without a reply (error 109); the server had ended with a crash: exception 0xC00000FD (stack overflow); to fix: run the server under a debugger"}},
        RequestCase{"ServerEndedWithItsOwnCode",  Request(Ending(ExchangeEnd::kNoPipe, 2), Ended(0xFFFFFFFE, 10)),        {"FAIL", kRuleEmptyRequest, "the server had ended with the exit code -2, by itself while clients still came; to fix: end only after /COMMAND:EXIT"}}),
    // clang-format on
    [](const testing::TestParamInfo<RequestCase>& row) { return row.param.name; });

// A reply as the client reads it: value from bytes.
Exchange ReadAs(const std::u16string& reply, int32_t value, std::size_t bytes) {
  // ReplyOf fills the raw reply but not the reading, so the reading is added here by hand. Value
  // and bytes are taken as given and not worked out from the text, which lets a row describe a
  // reply that was cut short.
  Exchange exchange = ReplyOf(reply);
  exchange.reading.text = reply;
  exchange.reading.value = value;
  // "4242" with its closing zero is 5 units, so 10 bytes; "42" in 4 bytes is 2 units with no
  // closing zero.
  exchange.reading.bytes = bytes;
  return exchange;
}
// A reply the client received but that is not UTF-16, so the exchange ends as kNotUtf16 and not as
// kReplied. Only the byte count and the odd flag follow the argument; text and value are fixed to
// those of 8-bit "4242".
Exchange EightBit(std::size_t bytes) {
  Exchange exchange = Ending(ExchangeEnd::kNotUtf16);
  exchange.reading.bytes = bytes;
  exchange.reading.odd_bytes = bytes % 2 == 1;
  exchange.reading.eight_bit = true;
  // The characters '4' and '2' are the bytes 34 32, which make the little-endian unit 0x3234, and
  // "4242" gives it twice. Neither unit is a digit, hence the value 0.
  exchange.reading.text = u"\x3234\x3234";
  exchange.reading.value = 0;
  return exchange;
}

struct EncodingCase {
  const char* name;
  RequestRecord record;
  Line line;
};

void PrintTo(const EncodingCase& row, std::ostream* os) { *os << row.name; }

class EncodingJudgements : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingJudgements, GiveTheEncodingLine) {
  KeptReport kept;
  // 4242 is the server's real process id, against which the value in the reading is held.
  JudgeReplyEncoding(GetParam().record, 4242, 1000, kept.Report());
  kept.Expect({GetParam().line});
}

// Two kinds of value pass: 4242 itself and any error code below 0, such as -3. A positive number
// that differs fails even when it is well-formed text, as 42 and 1 do. Without a reply there is no
// value to judge, so those rows expect the exchange's failure or the server's crash instead.
INSTANTIATE_TEST_SUITE_P(
    Rows, EncodingJudgements,
    testing::Values(
        // clang-format off
        //           name                          record                                                    line
        EncodingCase{"TheServersProcessId",        Request(ReadAs(u"4242", 4242, 10)),                       {"ok", kRuleReplyEncoding, "the reply \"4242\" in 10 bytes, the server's process id"}},
        EncodingCase{"AnErrorCode",                Request(ReadAs(u"-3", -3, 6)),                            {"ok", kRuleReplyEncoding, "the reply \"-3\" in 6 bytes, an error code: the server does not give its process id"}},
        // 8-bit "4242" and its zero: the client reads one unit, not a number, as 0 (success).
        EncodingCase{"EightBitText",               Request(EightBit(5)),                                     {"FAIL", kRuleReplyEncoding, "expected UTF-16LE text that the client reads as 4242 (the server's process id) or as an error code below 0; came: a reply of 5 bytes, an odd number, of 8-bit text; the client reads it as UTF-16LE"}},
        // A count of characters given as the byte count: "42" of "4242" arrives.
        EncodingCase{"CharactersCountedAsBytes",   Request(ReadAs(u"42", 42, 4)),                            {"FAIL", kRuleReplyEncoding, "came: the reply \"42\", which the client reads as 42; to fix: answer GET_PROCESS_ID with GetCurrentProcessId() in decimal, or with an error code below 0 when the server does not know it; write every reply as UTF-16LE text"}},
        EncodingCase{"AnotherProcessId",           Request(ReadAs(u"1", 1, 4)),                              {"FAIL", kRuleReplyEncoding, "which the client reads as 1"}},
        EncodingCase{"NoReplyFromARunningServer",  Request(Ending(ExchangeEnd::kNoReply), Running(200)),     {"FAIL", kRuleReplyEncoding, "came: no reply within 1000 ms; to fix: answer every request"}},
        EncodingCase{"ServerCrashedOnTheRequest",  Request(Ending(ExchangeEnd::kDropped, 109), Ended(0xC0000005, 5)), {"FAIL", kRuleReplyEncoding, "the server had ended with a crash: exception 0xC0000005 (access violation); to fix: run the server under a debugger"}}),
    // clang-format on
    [](const testing::TestParamInfo<EncodingCase>& row) { return row.param.name; });

}  // namespace

/*
 * Fixes the exact line that DescribeServerEvent gives for each event in the table. Small builders
 * fill a ServerEvent with the fields that its kind uses, the table pairs it with the expected
 * text, and one parameterized test compares the two. The lines name settings such as
 * request_read_ms and idle_ms, so a renamed setting or a reworded line must be changed here as
 * well.
 */
#include "server_kit/server_events.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.h"

namespace {

using vq::DescribeServerEvent;
using vq::DropReason;
using vq::EndReason;
using vq::ServerEvent;
using vq::ServerEventKind;

// One row of the table: an event and the whole line expected for it, so that a change in
// punctuation fails too.
struct EventCase {
  const char* name;
  ServerEvent event;
  std::u16string line;
};

// Lets GoogleTest show a row by its name; without it the parameter would be printed as raw bytes.
void PrintTo(const EventCase& row, std::ostream* os) { *os << row.name; }

// An event with the fields that a kind uses.
ServerEvent Event(ServerEventKind kind, unsigned instance, DropReason drop = DropReason::kNone,
                  EndReason end = EndReason::kNone, uint32_t system_error = 0) {
  // The arguments go by position, so a row that needs a later one has to spell out those before
  // it: the InstanceFailed row passes kNone twice to reach its system error 8. The size and the
  // reply are not set here and keep their defaults.
  ServerEvent event;
  event.kind = kind;
  // Rows of kind kEndBegun pass 0, and their lines name no instance, since the end concerns the
  // server as a whole.
  event.instance = instance;
  event.drop = drop;
  event.end = end;
  // Unsigned, so the largest value must be printed as 4294967295 and not as -1. In the table a
  // number appears only for kSystemError, kInstanceFailed and kPipeNotCreated.
  event.system_error = system_error;
  return event;
}

// Separate from Event because only this kind carries a message size. The instance is fixed at 2,
// which the expected line repeats.
ServerEvent RequestRead(std::size_t size) {
  ServerEvent event = Event(ServerEventKind::kRequestRead, 2);
  event.message_size = size;
  return event;
}

// The reply is signed, and the table tries its lowest value. That is written as -2147483647 - 1
// because 2147483648 does not fit a 32-bit int, so the minus sign would be applied to a wider
// type.
ServerEvent ReplyWritten(int32_t reply) {
  ServerEvent event = Event(ServerEventKind::kReplyWritten, 0);
  event.reply = reply;
  return event;
}

class ServerEventLines : public testing::TestWithParam<EventCase> {};

// Compares the full text, so a row fails if the instance, the reason or the system error is
// missing or misplaced.
TEST_P(ServerEventLines, SayWhatHappenedWhereAndWhy) {
  EXPECT_EQ(GetParam().line, DescribeServerEvent(GetParam().event));
}

using Kind = ServerEventKind;
//                      name, event, line
INSTANTIATE_TEST_SUITE_P(
    Kinds, ServerEventLines,
    testing::Values(
        EventCase{"Accepted", Event(Kind::kClientAccepted, 3), u"instance 3: client accepted"},
        EventCase{"RequestRead", RequestRead(201174), u"instance 2: request read, 201174 bytes"},
        EventCase{"NegativeReply", ReplyWritten(-2147483647 - 1), u"instance 0: reply -2147483648 written"},
        EventCase{"PositiveReply", ReplyWritten(244), u"instance 0: reply 244 written"},
        EventCase{"NoRequestInTime", Event(Kind::kClientDropped, 1, DropReason::kNoRequestInTime),
                  u"instance 1: client dropped: it sent no request within request_read_ms"},
        EventCase{"HungUp", Event(Kind::kClientDropped, 1, DropReason::kHungUp),
                  u"instance 1: client dropped: it closed its end before its request was whole"},
        EventCase{"ReplyNotRead", Event(Kind::kClientDropped, 1, DropReason::kReplyNotRead),
                  u"instance 1: client dropped: its reply was not read within reply_delivery_ms"},
        EventCase{"CancelledAtEnd", Event(Kind::kClientDropped, 1, DropReason::kCancelledAtEnd),
                  u"instance 1: client dropped: the server ended and finish_ms ran out"},
        EventCase{"OutOfMemory", Event(Kind::kClientDropped, 1, DropReason::kOutOfMemory),
                  u"instance 1: client dropped: no memory for its request or reply"},
        EventCase{"SystemError",
                  Event(Kind::kClientDropped, 1, DropReason::kSystemError, EndReason::kNone, 4294967295u),
                  u"instance 1: client dropped: reading or writing failed (system error 4294967295)"},
        EventCase{"InstanceFailed", Event(Kind::kInstanceFailed, 63, DropReason::kNone, EndReason::kNone, 8),
                  u"instance 63 failed (system error 8); the others serve on"},
        EventCase{"Stopped", Event(Kind::kEndBegun, 0, DropReason::kNone, EndReason::kStopped),
                  u"the server ends: Stop was called"},
        EventCase{"Idle", Event(Kind::kEndBegun, 0, DropReason::kNone, EndReason::kIdle),
                  u"the server ends: idle_ms passed without a client"},
        EventCase{"NoInstanceLeft", Event(Kind::kEndBegun, 0, DropReason::kNone, EndReason::kNoInstanceLeft),
                  u"the server ends: every instance has failed"},
        EventCase{"SettingsRefused",
                  Event(Kind::kEndBegun, 0, DropReason::kNone, EndReason::kSettingsRefused),
                  u"the server ends: a setting is out of its range (CheckSessionServerSettings says which)"},
        EventCase{"UnusableSession",
                  Event(Kind::kEndBegun, 0, DropReason::kNone, EndReason::kUnusableSession),
                  u"the server ends: the session value names no pipe of its own"},
        EventCase{
            "PipeNotCreated", Event(Kind::kEndBegun, 0, DropReason::kNone, EndReason::kPipeNotCreated, 5),
            u"the server ends: the pipe could not be created, above all because another server serves the "
            u"session (system error 5)"},
        EventCase{"AlreadyServing", Event(Kind::kEndBegun, 0, DropReason::kNone, EndReason::kAlreadyServing),
                  u"the server ends: another Serve of this SessionServer is running"}),
    CaseName());

}  // namespace

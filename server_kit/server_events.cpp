#include "server_kit/server_events.h"

#include "server_kit/unsigned_text.h"
#include "support/decimal_text.h"

namespace vq {

namespace {

const char16_t* WhyDropped(DropReason drop) {
  switch (drop) {
    case DropReason::kNone:
      break;
    case DropReason::kNoRequestInTime:
      return u"it sent no request within request_read_ms";
    case DropReason::kHungUp:
      return u"it closed its end before its request was whole";
    case DropReason::kReplyNotRead:
      return u"its reply was not read within reply_delivery_ms";
    case DropReason::kCancelledAtEnd:
      return u"the server ended and finish_ms ran out";
    case DropReason::kOutOfMemory:
      return u"no memory for its request or reply";
    case DropReason::kSystemError:
      return u"reading or writing failed";
  }
  return u"for no reason told";
}

const char16_t* WhyEnded(EndReason end) {
  switch (end) {
    case EndReason::kNone:
      break;
    case EndReason::kStopped:
      return u"Stop was called";
    case EndReason::kIdle:
      return u"idle_ms passed without a client";
    case EndReason::kNoInstanceLeft:
      return u"every instance has failed";
    case EndReason::kSettingsRefused:
      return u"a setting is out of its range (CheckSessionServerSettings says which)";
    case EndReason::kUnusableSession:
      return u"the session value names no pipe of its own";
    case EndReason::kPipeNotCreated:
      return u"the pipe could not be created, above all because another server serves the session";
    case EndReason::kAlreadyServing:
      return u"another Serve of this SessionServer is running";
  }
  return u"for no reason told";
}

void AppendSystemError(std::u16string& text, uint32_t error) {
  if (error == 0) return;
  text += u" (system error ";
  AppendUnsigned(text, error);
  text += u")";
}

}  // namespace

std::u16string DescribeServerEvent(const ServerEvent& event) {
  std::u16string text;
  if (event.kind == ServerEventKind::kEndBegun) {
    text = u"the server ends: ";
    text += WhyEnded(event.end);
    AppendSystemError(text, event.system_error);
    return text;
  }
  text = u"instance ";
  AppendUnsigned(text, event.instance);
  switch (event.kind) {
    case ServerEventKind::kClientAccepted:
      text += u": client accepted";
      break;
    case ServerEventKind::kRequestRead:
      text += u": request read, ";
      AppendUnsigned(text, event.message_size);
      text += u" bytes";
      break;
    case ServerEventKind::kReplyWritten:
      text += u": reply ";
      AppendDecimal(text, event.reply);
      text += u" written";
      break;
    case ServerEventKind::kClientDropped:
      text += u": client dropped: ";
      text += WhyDropped(event.drop);
      AppendSystemError(text, event.system_error);
      break;
    case ServerEventKind::kInstanceFailed:
      text += u" failed";
      AppendSystemError(text, event.system_error);
      text += u"; the others serve on";
      break;
    case ServerEventKind::kEndBegun:
      break;
  }
  return text;
}

}  // namespace vq

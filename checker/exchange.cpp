#include "checker/exchange.h"

#include "protocol/reply.h"

namespace {
constexpr uint64_t kClosingMomentMs = 100;
}  // namespace

bool Served(const Exchange& exchange) {
  return Replied(exchange) && vq::BeginsWithDecimalNumber(exchange.reply);
}

std::string DescribeExchange(const Exchange& exchange, uint32_t reply_wait_ms) {
  const std::string code = " (error " + std::to_string(exchange.error) + ")";
  switch (exchange.end) {
    case ExchangeEnd::kReplied:
      return "the reply \"" + Utf8Text(exchange.reply.substr(0, 40)) +
             (exchange.reply.size() > 40 ? "...\"" : "\"");
    case ExchangeEnd::kHungUp:
      return "accepted, and hung up without a request";
    case ExchangeEnd::kNoPipe:
      return "no pipe" + code;
    case ExchangeEnd::kBusy:
      return "every instance busy" + code;
    case ExchangeEnd::kOpenFailed:
      return "the pipe refused the client" + code;
    case ExchangeEnd::kNotMessageMode:
      return "the pipe refused PIPE_READMODE_MESSAGE, so it is not of message type" + code;
    case ExchangeEnd::kWriteFailed:
      return "the request could not be written" + code;
    case ExchangeEnd::kNoReply:
      return "no reply within " + std::to_string(reply_wait_ms) + " ms";
    case ExchangeEnd::kDropped:
      return "accepted, then closed or disconnected without a reply" + code;
    case ExchangeEnd::kReplyTooLong:
      return "a reply longer than 67062 bytes" + code;
    case ExchangeEnd::kNotUtf16: {
      const ReplyReading& reading = exchange.reading;
      return "a reply of " + std::to_string(reading.bytes) + " bytes" +
             (reading.odd_bytes ? std::string(", an odd number") : std::string()) +
             (reading.eight_bit ? std::string(", of 8-bit text") : std::string()) +
             "; the client reads it as UTF-16LE, \"" + Utf8Text(reading.text.substr(0, 40)) +
             "\", which gives " + std::to_string(reading.value);
    }
    case ExchangeEnd::kOtherServer:
      return "the pipe served by process " + std::to_string(exchange.server_process_id) +
             ", which the checker did not start";
  }
  return "an unknown end";
}

const char kUtf16Advice[] =
    "write every reply as UTF-16LE text (wchar_t), and give WriteFile its length in bytes: 2 for each "
    "character, and 2 more for a terminating zero; the client reads 8-bit text \"42\" as 0, success";
const char kOtherServerAdvice[] =
    "another process serves that pipe, not the server that was started: the started server must create "
    "the pipe of its session itself, and whatever else holds that name must not (the client talks to "
    "whoever serves it)";

std::string AdviseOn(const Exchange& exchange) {
  switch (exchange.end) {
    case ExchangeEnd::kReplied:
      return "begin every reply with a decimal number (the client reads any other text as 0)";
    case ExchangeEnd::kHungUp:
      return "nothing";
    case ExchangeEnd::kNoPipe:
      return "keep every instance of the pipe while the server runs: after a client, disconnect the instance "
             "(DisconnectNamedPipe) and connect it again (ConnectNamedPipe) instead of closing it; a client "
             "that "
             "finds no pipe starts another server";
    case ExchangeEnd::kBusy:
      return "create more instances (2 or more), and free each as soon as its client has closed its end";
    case ExchangeEnd::kOpenFailed:
      return "let the server's own user open the pipe for reading and writing";
    case ExchangeEnd::kNotMessageMode:
      return "create the pipe with PIPE_TYPE_MESSAGE";
    case ExchangeEnd::kWriteFailed:
      if (exchange.error == kErrorNoData || exchange.error == kErrorBrokenPipe ||
          exchange.error == kErrorPipeNotConnected) {
        return "keep each connection until its request is read and answered: never close the instance or end "
               "the process while a client is connected";
      }
      return "read each request as one message of up to 67062 bytes (in-buffer of 67062 bytes or more)";
    case ExchangeEnd::kNoReply:
      return "answer every request, and bound the server's own work";
    case ExchangeEnd::kDropped:
      return "write the reply before disconnecting, then wait until the client closes its end (a read fails "
             "with ERROR_BROKEN_PIPE) or flush the pipe, and only then disconnect; never end the process "
             "while "
             "a client it has accepted waits";
    case ExchangeEnd::kReplyTooLong:
      return "reply with at most 67062 bytes";
    case ExchangeEnd::kNotUtf16:
      return kUtf16Advice;
    case ExchangeEnd::kOtherServer:
      return kOtherServerAdvice;
  }
  return "keep the server contract";
}

bool FoundInstanceClosing(const Exchange& exchange) {
  const bool dropped = exchange.end == ExchangeEnd::kDropped || exchange.end == ExchangeEnd::kWriteFailed ||
                       exchange.end == ExchangeEnd::kNotMessageMode;
  const bool closed = exchange.error == kErrorNoData || exchange.error == kErrorPipeNotConnected ||
                      exchange.error == kErrorBrokenPipe;
  return dropped && closed && exchange.connected_ms < kClosingMomentMs;
}

std::string Utf8Text(const std::u16string& text) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    uint32_t code = text[i];
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    if (code < 0x80) {
      utf8.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (code >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | (code >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | (code >> 18)));
      utf8.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return utf8;
}

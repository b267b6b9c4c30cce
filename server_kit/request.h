#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vq {

// What a server reads from the client: its own command line and each
// request's text are quoted option tokens written back to back, each
// "KEYWORD:value" with a keyword of the shared table, upper-cased. These
// functions read such a text back into the options it holds, and refuse
// anything else with the reason, rather than guessing what was meant.

// One option: the table's keyword (for example kCommandKeyword, compared by
// pointer or by text) and the value written after it, which may be empty.
struct ServerOption {
  const char16_t* keyword = nullptr;
  std::u16string value;
};

// The options in the order in which they stood; each keyword at most once,
// its first token winning, as the client's lookups do.
using ServerOptions = std::vector<ServerOption>;

// The value of keyword (a keyword of the shared table), or null when the
// options do not hold it.
const std::u16string* FindServerOption(const ServerOptions& options, const char16_t* keyword);

// Why a text or message was refused.
enum class RequestFault {
  kNone,
  kOddSize,            // a message of an odd number of bytes is no UTF-16 text
  kNoTerminatingZero,  // the message holds no zero unit after its text
  kTooLong,            // the message is longer than the 67062 bytes a request has
  kTextOutsideQuotes,  // a unit stands between or around the quoted tokens
  kUnpairedQuote,      // the last token's quote is never closed
  kNoKeyword,          // a token does not begin with a keyword of the table
};

struct ReadOutcome {
  RequestFault fault = RequestFault::kNone;
  // Where the fault lies: the unit of the text (or, for the message faults,
  // the byte count) at which reading stopped.
  std::size_t position = 0;
  bool Ok() const { return fault == RequestFault::kNone; }
};

// Reads text, a whole sequence of quoted tokens (an empty text holds none).
// On a fault options is empty and the outcome says why and where.
ReadOutcome ReadQuotedOptions(std::u16string_view text, ServerOptions& options);

// Reads one request message as the client sends it: UTF-16 little-endian
// units up to the first zero unit (the rest is padding), at most 67062 bytes.
// Sets text to the request text (empty on a fault that leaves none) and
// options as ReadQuotedOptions does.
ReadOutcome ReadRequestMessage(const unsigned char* bytes, std::size_t size, std::u16string& text,
                               ServerOptions& options);

// A sentence in English that says what was wrong, for a server's own log:
// for example "text outside the quoted tokens at unit 17".
std::u16string DescribeReadOutcome(const ReadOutcome& outcome);

// Who sent a request, asked of the system only when a handler wants it.
class RequestClient {
 public:
  virtual ~RequestClient() = default;
  // The client's process id, as the system reports it for the connection;
  // 0 when it cannot be told.
  virtual uint32_t ProcessId() const = 0;
};

// One request as the server has read it, handed to the product's handler.
struct Request {
  // The request's options; empty when the message was refused.
  ServerOptions options;
  // The request text (up to the first zero unit of the message).
  std::u16string text;
  // The message's bytes exactly as read, valid while the handler runs. A
  // message longer than the 67062 bytes of a request holds its first 67062
  // bytes here; the refusal's outcome gives its whole size.
  const unsigned char* message = nullptr;
  std::size_t message_size = 0;
  // The connection's client; null when there is none to ask.
  const RequestClient* client = nullptr;

  // The value of keyword in the request, or null.
  const std::u16string* Find(const char16_t* keyword) const { return FindServerOption(options, keyword); }
  // The client's process id (RequestClient::ProcessId); 0 when it cannot be
  // told. Each call asks the system, so a handler that needs it asks once.
  uint32_t ClientProcessId() const { return client != nullptr ? client->ProcessId() : 0; }
};

}  // namespace vq

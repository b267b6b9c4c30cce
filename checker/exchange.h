#pragma once

#include <cstdint>
#include <string>

#include "checker/reply_reading.h"

// One client's exchange with the server, as the checker's Windows half
// records it, and how the report tells of it: what came and what to change
// in the server.

// The system's error codes that an exchange's end is told by.
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorBrokenPipe = 109;
inline constexpr uint32_t kErrorNoData = 232;
inline constexpr uint32_t kErrorPipeNotConnected = 233;

enum class ExchangeEnd {
  kReplied,
  kHungUp,          // the checker's own client hung up without a request, as asked
  kNoPipe,          // the pipe does not exist (any more)
  kBusy,            // no instance became free in time
  kOpenFailed,      // the pipe refused the client
  kNotMessageMode,  // the client's PIPE_READMODE_MESSAGE failed
  kWriteFailed,
  kNoReply,       // nothing came within the reply wait
  kDropped,       // the server closed or disconnected without a reply
  kReplyTooLong,  // more than 67062 bytes
  kNotUtf16,      // a reply of an odd number of bytes, or of 8-bit text
  kOtherServer,   // the instance is served by a process that the checker did not start
};

struct Exchange {
  ExchangeEnd end = ExchangeEnd::kOpenFailed;
  uint32_t error = 0;    // the system's error code
  std::u16string reply;  // the reply's units; a terminating zero and what follows it left off
  ReplyReading reading;  // the reply as the client reads it
  // The process that serves the instance which took the client; 0 when none
  // took it or the system could not say.
  uint32_t server_process_id = 0;
  // An open of the pipe found it missing, also while waiting for a busy one.
  bool saw_no_pipe = false;
  // The request was written whole (into the pipe, read or not).
  bool request_written = false;
  // From the open of the connection to the exchange's end.
  uint64_t connected_ms = 0;

  // An instance took the client.
  bool Accepted() const {
    return end != ExchangeEnd::kNoPipe && end != ExchangeEnd::kBusy && end != ExchangeEnd::kOpenFailed;
  }
};

// A reply that the client reads as a number: what a request asks.
bool Served(const Exchange& exchange);
// A reply, whatever its text: what the rules on delivery ask.
inline bool Replied(const Exchange& exchange) { return exchange.end == ExchangeEnd::kReplied; }

// How the exchange ended, for a report line: "the reply \"42\"", "no reply
// within 10000 ms", ...
std::string DescribeExchange(const Exchange& exchange, uint32_t reply_wait_ms);

// What to change in the server so that a client no longer meets what this
// exchange met, for a report line's fix.
std::string AdviseOn(const Exchange& exchange);
// The fixes for a reply that is not UTF-16LE text and for a pipe that
// another process serves.
extern const char kUtf16Advice[];
extern const char kOtherServerAdvice[];

// Once its clients are done, a server that ends closes its instances; a
// client that an instance took a moment (100 ms) before its close is
// dropped at once (its request may already lie in the pipe), which no
// server can prevent, since Windows has no way to stop an instance from
// accepting and close it in one step. True for such a client.
bool FoundInstanceClosing(const Exchange& exchange);

// UTF-8 of UTF-16 text; an unpaired surrogate gives U+FFFD.
std::string Utf8Text(const std::u16string& text);

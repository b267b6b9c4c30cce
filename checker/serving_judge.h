#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "checker/check_report.h"
#include "checker/end_advice.h"
#include "checker/exchange.h"

// The judgement of the pipe that a started server makes and of its first
// replies, made from what the checker's Windows half recorded.

// The instances a pipe reports when it has no limit.
inline constexpr uint32_t kUnlimitedInstances = 255;

// The pipe as a client that opens it sees it.
struct PipeShape {
  bool opened = false;
  uint32_t open_error = 0;
  bool info_read = false;  // GetNamedPipeInfo succeeded, so message_type and the sizes are the pipe's
  uint32_t info_error = 0;
  bool message_type = false;
  uint32_t out_buffer = 0;
  uint32_t in_buffer = 0;
  uint32_t max_instances = 0;
  bool message_read_mode = false;  // the client's PIPE_READMODE_MESSAGE was accepted
  uint32_t read_mode_error = 0;
  uint32_t server_process_id = 0;  // the process that serves the instance; 0 when the system could not say
};

// Reports kRuleOwnPipe and kRuleMessagePipe: the pipe must be served by one
// of own_servers, the processes the checker started (started_id the server
// under check), and be of message type.
void JudgePipeShape(const PipeShape& shape, uint32_t started_id, const std::set<uint32_t>& own_servers,
                    CheckReport& report);

// One request and what came of it.
struct RequestRecord {
  Exchange exchange;
  std::size_t request_units = 0;  // of the request's text
  // The server, looked at (with a short wait, so that a server that is
  // ending finishes it) only when the exchange was not Served (for the
  // encoding: not Replied); not ended otherwise.
  ProcessEnd server;
};

// Reports under rule whether the request got a reply that begins with a
// decimal number.
void JudgeRequest(const char* rule, const RequestRecord& record, uint32_t reply_wait_ms, CheckReport& report);

// Reports kRuleReplyEncoding on the reply to GET_PROCESS_ID, a reply of
// several characters, which 8-bit text cannot pass for UTF-16: it must be
// read as the server's process id (server_id) or as an error code.
void JudgeReplyEncoding(const RequestRecord& record, uint32_t server_id, uint32_t reply_wait_ms,
                        CheckReport& report);

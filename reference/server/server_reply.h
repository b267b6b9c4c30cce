#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server_kit/request.h"

// What the reference server answers to one request. Kept apart from the pipe
// so that the answer depends on the request alone.

// The reply codes of the reference server. They come from the shared table of
// error codes, chosen so that the table's text is true of the situation.
inline constexpr int32_t kReplyNoCommand = -2;           // "Fatal error": no /COMMAND: in the request
inline constexpr int32_t kReplyUnreadableRequest = -12;  // "Failed to read pipe": not a UTF-16 text
inline constexpr int32_t kReplyUnknownCommand = -23;  // "Unknown start mode": a word outside the vocabulary
inline constexpr int32_t kReplyNotProvided = -26;     // "Function in module not found": known, not done here

struct ServerAnswer {
  int32_t code = 0;
  // EXIT: the server ends once the reply has been delivered.
  bool ends_server = false;
};

// The answer to a request (the kit has read it): NO_OP gives 0,
// GET_PROCESS_ID gives process_id, EXIT gives 0 and ends the server; every
// other request gets one of the negative codes above. A message that is no
// request gets kReplyUnreadableRequest from the kit's default refusal.
ServerAnswer AnswerRequest(const vq::Request& request, uint32_t process_id);

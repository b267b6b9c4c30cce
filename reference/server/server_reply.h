#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the reference server answers to one request message. Kept apart from
// the pipe so that the answer depends on the message's bytes alone.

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

// The answer to a request message of size bytes: the request text is the
// UTF-16 text up to its first zero unit, made of quoted option tokens.
// NO_OP gives 0, GET_PROCESS_ID gives process_id, EXIT gives 0 and ends the
// server; every other request gets one of the negative codes above. A message
// of an odd size or without a terminating zero gives kReplyUnreadableRequest.
ServerAnswer AnswerRequest(const unsigned char* bytes, std::size_t size, uint32_t process_id);

// The reply message's text: the code in decimal followed by its terminating zero.
std::u16string ReplyText(int32_t code);

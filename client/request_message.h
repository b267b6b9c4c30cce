#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "options/option_store.h"
#include "support/allocation.h"

// Every request message is this many bytes, and so is the room given for a
// reply: the first half of each buffer, so that a reply that fills its room is
// still followed by zeros.
inline constexpr uint32_t kMessageBytes = 67062;
inline constexpr std::size_t kMessageBufferUnits = 67062;
// The longest request text that fits into the message with its terminating
// zero (33531 units are 67062 bytes).
inline constexpr std::size_t kMaxRequestTextUnits = kMessageBytes / sizeof(char16_t) - 1;

// The request text: the quoted tokens of /COMMAND:, /IN_FILE:, /OUT_FILE:,
// /PRODUCT_HANDLE:, /KILL_PID_TIMEOUT:, /VIEW_DIR: and /PHL_HIDDEN_LINES:, in
// that order where present. Never fails; empty when none is present.
std::u16string BuildRequestText(const OptionStore& store);

// The request and reply buffers of one exchange, kMessageBufferUnits units
// each, in pages of their own that come zeroed from the system: a run writes
// only the request text and the reply into them, and touches no other page.
// The server reads UTF-16 little-endian, which is what these hosts keep in
// memory, so the buffers are handed to the pipe as they are.
class MessageBuffers {
 public:
  // The pages come from pages, which must outlive the buffers.
  explicit MessageBuffers(PageSource& pages)
      : request_(nullptr, PageDeleter{&pages}), reply_(nullptr, PageDeleter{&pages}) {}

  // Takes fresh pages for both buffers (giving back any it held) and copies
  // the text and its terminating zero into the request buffer. Returns false,
  // holding no buffer, when the text is longer than kMaxRequestTextUnits or
  // either buffer's pages cannot be had.
  bool Prepare(std::u16string_view request_text);

  // The first kMessageBytes bytes are the request message.
  const void* Request() const { return request_.get(); }
  // Room for the reply: kMessageBytes bytes, followed by zeros.
  void* Reply() { return reply_.get(); }
  // The reply buffer read as text; always terminated. Null before Prepare.
  const char16_t* ReplyText() const { return reply_.get(); }

 private:
  struct PageDeleter {
    PageSource* pages;
    void operator()(char16_t* block) const { pages->FreePages(block); }
  };
  using PageBlock = std::unique_ptr<char16_t[], PageDeleter>;

  PageBlock request_;
  PageBlock reply_;
};

// The reply read as a decimal number like wcstol in base 10: leading white
// space and a sign, digits up to the first non-digit (the rest is not looked
// at), clamped to the signed 32-bit range. Gives 0 for a null or empty reply
// and for one without leading digits.
int32_t ParseReply(const char16_t* reply);

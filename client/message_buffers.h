#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "support/allocation.h"

// Each buffer holds twice the message: a reply that fills its kMessageBytes
// of room is still followed by zeros, and so always terminated.
inline constexpr std::size_t kMessageBufferUnits = 67062;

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

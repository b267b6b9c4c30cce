/*
 * Readies the two page blocks of an exchange as a whole or not at all. Old blocks go first, and
 * new ones stay in locals until both exist, so a failure leaves both members null and frees a
 * block already taken.
 */
#include "client/message_buffers.h"

#include <algorithm>
#include <utility>

#include "protocol/request.h"
#include "support/byte_order.h"

static_assert(kHostIsLittleEndian,
              "the pipe's messages are UTF-16 little-endian and the buffers are sent as they lie in memory");
static_assert(kMessageBufferUnits == kMessageBytes,
              "each buffer's units hold twice the message's bytes: the message and as much room again");

bool MessageBuffers::Prepare(std::u16string_view request_text) {
  PageSource* const pages = request_.get_deleter().pages;
  request_.reset();
  reply_.reset();
  // 33530 units at most: with the terminating zero that makes 33531 units, or 67062 bytes, exactly
  // one message.
  if (request_text.size() > kMaxRequestTextUnits) return false;
  constexpr std::size_t kBufferBytes = kMessageBufferUnits * sizeof(char16_t);
  PageBlock request(static_cast<char16_t*>(pages->AllocatePages(kBufferBytes)), PageDeleter{pages});
  if (!request) return false;
  PageBlock reply(static_cast<char16_t*>(pages->AllocatePages(kBufferBytes)), PageDeleter{pages});
  if (!reply) return false;
  // Both come zeroed: the text's terminator and the rest of the message are
  // already in place.
  std::copy(request_text.begin(), request_text.end(), request.get());
  request_ = std::move(request);
  reply_ = std::move(reply);
  return true;
}

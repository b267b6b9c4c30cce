/*
 * Covers both ends of an exchange's data: it builds the request text from the stored options,
 * places it in zeroed pages for the pipe, and reads the number out of the reply. Prepare has to
 * succeed before the buffers are used.
 */
#include "client/request_message.h"

#include <algorithm>

#include "client/forwarded_tokens.h"
#include "options/keywords.h"
#include "support/byte_order.h"
#include "support/decimal_text.h"

static_assert(kHostIsLittleEndian,
              "the pipe's messages are UTF-16 little-endian and the buffers are sent as they lie in memory");
static_assert(kMaxRequestTextUnits == 33530);

std::u16string BuildRequestText(const OptionStore& store) {
  return JoinForwardedTokens(store, {kCommandKeyword, kInFileKeyword, kOutFileKeyword, kProductHandleKeyword,
                                     kKillPidTimeoutKeyword, kViewDirKeyword, kPhlHiddenLinesKeyword});
}

bool MessageBuffers::Prepare(std::u16string_view request_text) {
  PageSource* const pages = request_.get_deleter().pages;
  request_.reset();
  reply_.reset();
  if (request_text.size() > kMaxRequestTextUnits) return false;
  constexpr std::size_t kBufferBytes = kMessageBufferUnits * sizeof(char16_t);
  // Held in a local until the reply block exists too; if that allocation fails, the deleter gives
  // these pages back.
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

// A result of 0 is ambiguous: a reply of "0", an empty one and a null one all give it.
int32_t ParseReply(const char16_t* reply) {
  if (reply == nullptr) return 0;
  const char16_t* end = nullptr;
  return ConvertDecimal(reply, &end);
}

#include "protocol/request.h"

#include "protocol/forwarded_tokens.h"
#include "protocol/keywords.h"

using vq::kRequestKeywords;

static_assert(kMaxRequestTextUnits == 33530);

std::u16string BuildRequestText(const OptionStore& store) {
  return JoinForwardedTokens(store, kRequestKeywords);
}

std::vector<unsigned char> EncodeRequestMessage(std::u16string_view text) {
  std::vector<unsigned char> message;
  if (text.size() > kMaxRequestTextUnits) return message;
  // The zero fill supplies terminator and padding: even the longest text ends at byte 67059,
  // leaving the last two zero.
  message.assign(kMessageBytes, 0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Low byte first, whatever the host's own order.
    message[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    message[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
  }
  return message;
}

/*
 * Collects tokens in the order of the keywords, not of the store; two found tokens a and b give
 * "a""b".
 */
#include "protocol/forwarded_tokens.h"

#include "options/option_lookup.h"

std::u16string JoinForwardedTokens(const OptionStore& store, const char16_t* const* keywords,
                                   std::size_t count) {
  std::u16string joined;
  std::u16string token;
  for (std::size_t i = 0; i < count; ++i) {
    if (!FindOptionToken(store, token, keywords[i])) continue;
    joined += u'"';
    joined += token;
    joined += u'"';
  }
  return joined;
}

/*
 * Joins option tokens in the order of the keyword list, not of the command line: tokens A and B
 * become "A""B", without a separator.
 */
#include "client/forwarded_tokens.h"

#include "options/option_lookup.h"

std::u16string JoinForwardedTokens(const OptionStore& store,
                                   std::initializer_list<const char16_t*> keywords) {
  std::u16string joined;
  std::u16string token;
  for (const char16_t* keyword : keywords) {
    if (!FindOptionToken(store, token, keyword)) continue;
    joined += u'"';
    joined += token;
    joined += u'"';
  }
  return joined;
}

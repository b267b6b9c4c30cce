#pragma once

#include <cstddef>
#include <string>

#include "options/option_store.h"

// For each keyword in turn, the first token that begins with it, upper-cased
// and written between two double quotes, back to back; a keyword without a
// token adds nothing. Both the request text and the server's command line are
// made this way, over different lists (kRequestKeywords, kServerStartKeywords).
// Never fails; an empty text when no keyword has a token.
std::u16string JoinForwardedTokens(const OptionStore& store, const char16_t* const* keywords,
                                   std::size_t count);

template <std::size_t N>
std::u16string JoinForwardedTokens(const OptionStore& store, const char16_t* const (&keywords)[N]) {
  return JoinForwardedTokens(store, keywords, N);
}

#pragma once

#include <initializer_list>
#include <string>

#include "options/option_store.h"

// For each keyword in turn, the first token that begins with it, upper-cased
// and written between two double quotes, back to back; a keyword without a
// token adds nothing. Both the request text and the server's command line are
// made this way, over different lists. Never fails; an empty text when no
// keyword has a token.
std::u16string JoinForwardedTokens(const OptionStore& store, std::initializer_list<const char16_t*> keywords);

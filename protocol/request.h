#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "options/option_store.h"

// The request: one message of exactly kMessageBytes bytes, the request text
// in UTF-16 little-endian units, its terminating zero, then zeros. A reply
// gets the same room.
inline constexpr uint32_t kMessageBytes = 67062;
// The longest request text that fits into the message with its terminating
// zero (33531 units are 67062 bytes).
inline constexpr std::size_t kMaxRequestTextUnits = kMessageBytes / sizeof(char16_t) - 1;

// The request text: the quoted tokens of kRequestKeywords (protocol/keywords.h),
// in that table's order where present. Never fails; empty when none is present.
std::u16string BuildRequestText(const OptionStore& store);

// The kMessageBytes bytes of the request message of text, for a peer that
// sends requests from a buffer of its own. Empty when the text is longer than
// kMaxRequestTextUnits.
std::vector<unsigned char> EncodeRequestMessage(std::u16string_view text);

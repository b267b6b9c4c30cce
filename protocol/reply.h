#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vq {

// The reply: one message of at most kMessageBytes bytes of UTF-16 text that
// begins with a decimal number, which the client reads as its exit code.

// The reply read as a decimal number like wcstol in base 10: leading white
// space and a sign, digits up to the first non-digit (the rest is not looked
// at), clamped to the signed 32-bit range. Gives 0 for a null or empty reply
// and for one without leading digits.
int32_t ParseReply(const char16_t* reply);

// The reply message's text: code in decimal and a terminating zero, to be
// written as one message, every unit included.
std::u16string ReplyMessage(int32_t code);

// True when reply begins as the client needs it to: optional white space, an
// optional sign, then at least one decimal digit. The client reads any other
// text as 0, which is then no answer the server chose.
bool BeginsWithDecimalNumber(std::u16string_view reply);

}  // namespace vq

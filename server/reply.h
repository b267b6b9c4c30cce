#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The reply that the client reads as its exit code: one message of UTF-16
// text that begins with a decimal number.

// The reply message's text: code in decimal and a terminating zero, to be
// written as one message, every unit included.
std::u16string ReplyMessage(int32_t code);

// True when reply begins as the client needs it to: optional white space, an
// optional sign, then at least one decimal digit. The client reads any other
// text as 0, which is then no answer the server chose.
bool BeginsWithDecimalNumber(std::u16string_view reply);

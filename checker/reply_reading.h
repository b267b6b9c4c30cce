#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A reply as the client reads it: the bytes that came land in a buffer of
// zeros, which is read as UTF-16LE up to its first zero unit and converted
// as the client converts it. What a server that writes 8-bit text, or an odd
// number of bytes, gets from the client shows here.
struct ReplyReading {
  std::u16string text;  // the units up to the first zero unit
  int32_t value = 0;    // the number the client takes from it
  std::size_t bytes = 0;
  // An odd number of bytes: no UTF-16 text has one.
  bool odd_bytes = false;
  // The bytes read as 8-bit text begin with a decimal number, but read as
  // UTF-16LE they do not: the server wrote 8-bit text.
  bool eight_bit = false;

  bool IsUtf16() const { return !odd_bytes && !eight_bit; }
};

ReplyReading ReadReply(const unsigned char* bytes, std::size_t count);

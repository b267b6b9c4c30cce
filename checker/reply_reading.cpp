#include "checker/reply_reading.h"

#include <string_view>

#include "protocol/reply.h"

using vq::BeginsWithDecimalNumber;
using vq::ParseReply;

namespace {

// The bytes up to the first zero byte, each as a unit of its own.
std::u16string AsEightBitText(const unsigned char* bytes, std::size_t count) {
  std::u16string text;
  for (std::size_t i = 0; i < count && bytes[i] != 0; ++i) text.push_back(static_cast<char16_t>(bytes[i]));
  return text;
}

}  // namespace

ReplyReading ReadReply(const unsigned char* bytes, std::size_t count) {
  ReplyReading reading;
  reading.bytes = count;
  reading.odd_bytes = count % 2 != 0;
  // The client's buffer is zero beyond what came, so that a last odd byte
  // becomes the low half of a unit whose high half is zero.
  std::u16string units((count + 1) / 2 + 1, u'\0');
  for (std::size_t i = 0; i < count; ++i) {
    units[i / 2] = static_cast<char16_t>(units[i / 2] | (bytes[i] << (i % 2 == 0 ? 0 : 8)));
  }
  reading.text = units.substr(0, units.find(u'\0'));
  reading.value = ParseReply(units.c_str());
  reading.eight_bit =
      !BeginsWithDecimalNumber(reading.text) && BeginsWithDecimalNumber(AsEightBitText(bytes, count));
  return reading;
}

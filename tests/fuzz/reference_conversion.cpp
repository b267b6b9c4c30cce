/*
 * Converts decimal text to a clamped 32-bit number in one pass over spaces, sign and digits,
 * working in 64 bits. The strict form builds on it by comparing the units consumed with the text's
 * length.
 */
#include "reference_conversion.h"

namespace {

bool IsConversionSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r';
}

}  // namespace

// Without a zero unit, find gives npos and substr keeps the whole text.
std::u16string UpToFirstZero(const std::u16string& text) { return text.substr(0, text.find(u'\0')); }

ReferenceConversion ReferenceConvertDecimal(const std::u16string& whole) {
  const std::u16string text = UpToFirstZero(whole);
  std::size_t i = 0;
  while (i < text.size() && IsConversionSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  // The magnitude saturates far above 2^31, so the clamp below sees every
  // overflow however many digits follow.
  constexpr int64_t kSaturated = int64_t{1} << 40;
  int64_t magnitude = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
    magnitude = magnitude * 10 + (text[i] - u'0');
    // Clamping after each digit keeps the next multiplication by ten far inside 64 bits.
    if (magnitude > kSaturated) magnitude = kSaturated;
    ++digits;
    ++i;
  }
  ReferenceConversion result;
  // A sign or spaces alone consume nothing, although i has moved past them.
  if (digits == 0) return result;
  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) {
    result.value = INT32_MAX;
  } else if (value < INT32_MIN) {
    result.value = INT32_MIN;
  } else {
    result.value = static_cast<int32_t>(value);
  }
  // Leading spaces and the sign count: " -12x" gives -12 with 4 consumed.
  result.consumed = i;
  return result;
}

int32_t ReferenceTextToLong(const std::u16string& whole) {
  const std::u16string text = UpToFirstZero(whole);
  const ReferenceConversion conversion = ReferenceConvertDecimal(text);
  // "12 " consumes 2 of 3 units and so gives 0.
  if (conversion.consumed == 0 || conversion.consumed != text.size()) return 0;
  return conversion.value;
}

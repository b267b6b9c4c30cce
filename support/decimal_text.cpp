#include "support/decimal_text.h"

namespace {

bool IsConversionSpace(char16_t unit) {
  // What iswspace accepts in the C locale, and nothing beyond ASCII.
  return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' || unit == u'\r';
}

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// Far above 2^31, far below the range of the accumulator: once the magnitude
// gets here it stays, however many digits follow, and the clamp does the rest.
constexpr int64_t kSaturatedMagnitude = int64_t{1} << 40;

}  // namespace

std::size_t WriteDecimal(int32_t value, char16_t* out) noexcept {
  // The magnitude is taken in unsigned arithmetic so that -2^31 has one too.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) magnitude = 0u - magnitude;
  char16_t digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  std::size_t written = 0;
  if (value < 0) out[written++] = u'-';
  while (count > 0) out[written++] = digits[--count];
  return written;
}

void AppendDecimal(std::u16string& text, int32_t value) {
  char16_t units[kMaxDecimalUnits];
  text.append(units, WriteDecimal(value, units));
}

int32_t AsSigned32(uint32_t code) noexcept {
  if (code <= static_cast<uint32_t>(INT32_MAX)) return static_cast<int32_t>(code);
  return static_cast<int32_t>(static_cast<int64_t>(code) - (int64_t{1} << 32));
}

int32_t ConvertDecimal(const char16_t* text, const char16_t** end) {
  if (text == nullptr) {
    if (end != nullptr) *end = text;
    return 0;
  }
  const char16_t* cursor = text;
  while (IsConversionSpace(*cursor)) ++cursor;
  bool negative = false;
  if (*cursor == u'+' || *cursor == u'-') {
    negative = *cursor == u'-';
    ++cursor;
  }
  if (!IsDigit(*cursor)) {
    // Like wcstol: without a digit nothing was converted, not even the blanks.
    if (end != nullptr) *end = text;
    return 0;
  }
  int64_t magnitude = 0;
  while (IsDigit(*cursor)) {
    magnitude = magnitude * 10 + (*cursor - u'0');
    if (magnitude > kSaturatedMagnitude) magnitude = kSaturatedMagnitude;
    ++cursor;
  }
  if (end != nullptr) *end = cursor;

  const int64_t value = negative ? -magnitude : magnitude;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

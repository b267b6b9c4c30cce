/*
 * Reads digits left to right and gives up once the value passes largest, so it cannot overflow.
 */
#include "selftest/whole_number.h"

unsigned WholeNumberUpTo(std::string_view text, unsigned largest) {
  if (text.empty()) return 0;
  unsigned long long value = 0;
  for (const char unit : text) {
    if (unit < '0' || unit > '9') return 0;
    value = value * 10 + static_cast<unsigned>(unit - '0');
    if (value > largest) return 0;
  }
  return static_cast<unsigned>(value);
}

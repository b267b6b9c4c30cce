#pragma once

#include <string>

// A text as vq_run prints it: every unit outside printable ASCII as '?', so
// that a console of any code page shows it as it is meant.
inline std::string Printable(const std::u16string& text) {
  std::string out;
  for (const char16_t unit : text) out.push_back(unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?');
  return out;
}

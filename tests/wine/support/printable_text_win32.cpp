/*
 * Builds text for printing unit by unit; only a line feed grows, to two characters.
 */
#include "tests/wine/support/printable_text_win32.h"

#include <cstdint>

std::string Printable(const std::wstring& text) {
  std::string printable;
  for (wchar_t unit : text) {
    if (unit == L'\n') {
      printable += "\\n";
    } else {
      printable += unit >= 0x20 && unit < 0x80 ? static_cast<char>(unit) : '?';
    }
  }
  return printable;
}

std::string DescribeExitCode(DWORD code) {
  // 0xC0000005 gives "3221225477 (-1073741819)".
  return std::to_string(code) + " (" + std::to_string(static_cast<int32_t>(code)) + ")";
}

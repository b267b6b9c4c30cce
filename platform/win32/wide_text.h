#pragma once

#include <windows.h>

#include <string>

// On Windows wchar_t and char16_t are both UTF-16 code units, so the core's
// texts cross to the system without conversion.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

inline const wchar_t* AsWide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }
inline wchar_t* AsWide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
inline const char16_t* AsUtf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }
inline std::u16string ToUtf16(const wchar_t* text, std::size_t length) {
  return std::u16string(AsUtf16(text), length);
}

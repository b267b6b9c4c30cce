#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "options/option_store.h"

// Upper-cases a to z only; every other unit, including those above U+007F,
// stays as it is.
std::u16string UpperCaseAscii(std::u16string_view text);

// Finds the first token that begins with keyword (a to z compared as A to Z)
// and sets result to the whole token upper-cased. Returns false, with result
// empty, when no token matches or the keyword is empty or null.
bool FindOptionToken(const OptionStore& store, std::u16string& result, const char16_t* keyword);

// As FindOptionToken, but result is what follows the keyword (may be empty).
bool GetOptionValue(const OptionStore& store, std::u16string& result, const char16_t* keyword);

// The option's value as a whole decimal number; 0 when the option is absent,
// its value is empty or it is not a whole number (see TextToLong).
int32_t GetOptionInt(const OptionStore& store, const char16_t* keyword);

// Strict base-10 conversion of the whole text: ASCII white space, an optional
// sign, digits, clamped to the signed 32-bit range. Returns 0 for a null text,
// a text without digits, or anything left over after the digits.
int32_t TextToLong(const char16_t* text);

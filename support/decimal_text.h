#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Signed decimal text of 32-bit numbers, written and read without the C
// library so that it is the same where wchar_t and long differ in width. The
// one home of decimal text for the whole system: the option lookups, the
// reply, the error texts and the terminator's diagnostic use it.

// The most units that WriteDecimal writes: a minus sign and ten digits.
inline constexpr std::size_t kMaxDecimalUnits = 11;

// Writes value in decimal, with a leading minus sign when negative, to out
// (room for kMaxDecimalUnits units, no terminating zero is written). Returns
// the number of units written; it cannot fail.
std::size_t WriteDecimal(int32_t value, char16_t* out) noexcept;

// Appends value in decimal, as WriteDecimal writes it.
void AppendDecimal(std::u16string& text, int32_t value);

// The signed 32-bit reading of a system error code: codes of 2^31 and above
// become the code minus 2^32, as a "%d" of the code prints them.
int32_t AsSigned32(uint32_t code) noexcept;

// The conversion underneath TextToLong and ParseReply: like wcstol in base 10,
// clamped to 32 bits, on every platform. Sets *end (when end is given) to the
// first unit not converted, to text when no digit was found. A null text
// gives 0.
int32_t ConvertDecimal(const char16_t* text, const char16_t** end);

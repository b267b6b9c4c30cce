#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A plain model of the system's decimal conversion, written from its rules
// rather than from any library: white space (blank, \t \n \v \f \r), one
// optional sign, decimal digits; the value clamped to the signed 32-bit range.
// The text ends at its first zero unit, as a C text would.
struct ReferenceConversion {
  int32_t value = 0;
  // Units up to the end of the last digit; 0 when there was no digit (a C
  // conversion then points its end back at the start).
  std::size_t consumed = 0;
};

ReferenceConversion ReferenceConvertDecimal(const std::u16string& text);

// The strict form: the whole text must be converted, otherwise 0.
int32_t ReferenceTextToLong(const std::u16string& text);

// The text up to (not including) its first zero unit.
std::u16string UpToFirstZero(const std::u16string& text);

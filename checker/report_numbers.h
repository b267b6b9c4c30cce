#pragma once

#include <cstdint>
#include <string>

// Numbers as the report writes them.

inline std::string Decimal(long long number) { return std::to_string(number); }
// An exit code as the signed number the contract's codes are.
inline std::string Signed(uint32_t code) { return Decimal(static_cast<int32_t>(code)); }

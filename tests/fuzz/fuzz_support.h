#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// What every fuzz target shares: a reader over libFuzzer's bytes, the mapping
// of bytes to the UTF-16 text the core works on, and checks that stop the run
// with a readable report (libFuzzer then keeps the input that failed).

// Reads the fuzzer's bytes from the front; past the end every read gives 0.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return position_ >= size_; }
  std::size_t Remaining() const { return AtEnd() ? 0 : size_ - position_; }
  uint8_t Byte();
  // Two bytes, low byte first.
  uint16_t Word();
  // Units of a text: with raw set, each pair of bytes is one code unit (low
  // byte first); otherwise each byte is one unit through TextUnitForByte.
  std::u16string Text(std::size_t units, bool raw);
  // All that is left, as Text does it.
  std::u16string Rest(bool raw);

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

// Bytes below 0x80 stand for themselves, so seed files are readable text; the
// others stand for units that a careless implementation treats as letters,
// digits or white space (ä, ſ, the Kelvin sign, full-width letters and digits,
// no-break space, lone surrogates, ...).
char16_t TextUnitForByte(uint8_t byte);

// a to z become A to Z; every other unit stays.
std::u16string UpperAsciiReference(const std::u16string& text);

// The text cut at its double quotes: pieces 0, 2, ... stood outside quotes,
// pieces 1, 3, ... inside; there is always one piece more than quotes.
std::vector<std::u16string> PiecesBetweenQuotes(const std::u16string& text);

// The text with every unit outside printable ASCII written as \uXXXX.
std::string Describe(const std::u16string& text);

[[noreturn]] void FuzzFailure(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(condition)                                                       \
  do {                                                                              \
    if (!(condition)) FuzzFailure(__FILE__, __LINE__, "check failed: " #condition); \
  } while (false)

// Compares two values of the same kind and, when they differ, reports both.
#define FUZZ_CHECK_EQ(expected, actual)                                                               \
  do {                                                                                                \
    const auto& fuzz_expected_ = (expected);                                                          \
    const auto& fuzz_actual_ = (actual);                                                              \
    if (!(fuzz_expected_ == fuzz_actual_))                                                            \
      FuzzFailure(__FILE__, __LINE__,                                                                 \
                  std::string(#actual " differs from " #expected ":\n  expected ") +                  \
                      DescribeValue(fuzz_expected_) + "\n  actual   " + DescribeValue(fuzz_actual_)); \
  } while (false)

std::string DescribeValue(const std::u16string& value);
std::string DescribeValue(const std::vector<std::u16string>& value);
std::string DescribeValue(const std::vector<std::size_t>& value);
template <typename Number>
std::enable_if_t<std::is_integral_v<Number>, std::string> DescribeValue(Number value) {
  if constexpr (std::is_same_v<Number, bool>) {
    return value ? "true" : "false";
  } else {
    return std::to_string(value);
  }
}

/*
 * Turns the fuzzer's bytes into numbers and UTF-16 text, and turns compared values into readable
 * failure reports. Reads share one position that only moves forward, so the order of calls decides
 * which byte means what. A failed comparison formats both values through DescribeValue and ends in
 * FuzzFailure, which stops the process.
 */
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

uint8_t FuzzInput::Byte() {
  if (AtEnd()) return 0;
  return data_[position_++];
}

uint16_t FuzzInput::Word() {
  // Separate statements fix the order of the two reads, which a single expression would leave
  // unspecified. A lone last byte 0x41 gives 0x0041.
  const uint16_t low = Byte();
  const uint16_t high = Byte();
  return static_cast<uint16_t>(low | (high << 8));
}

std::u16string FuzzInput::Text(std::size_t units, bool raw) {
  std::u16string text;
  for (std::size_t i = 0; i < units && !AtEnd(); ++i) {
    text.push_back(raw ? static_cast<char16_t>(Word()) : TextUnitForByte(Byte()));
  }
  return text;
}

// Remaining counts bytes, about twice the units when raw is set; Text stops at the end of the
// input anyway.
std::u16string FuzzInput::Rest(bool raw) { return Text(Remaining(), raw); }

char16_t TextUnitForByte(uint8_t byte) {
  // Units whose low byte is a blank, tab, quote, backslash, letter or digit
  // catch code that narrows to 8 bits; the rest are letters, digits, signs and
  // spaces that only locale-aware functions would treat as such.
  static constexpr char16_t kSpecialUnits[] = {
      0x00E4, 0x00C4, 0x00FF, 0x0178, 0x017F, 0x0131, 0x0130, 0x212A, 0x212B, 0xFF21, 0xFF41, 0xFF10, 0xFF19,
      0x0660, 0x0669, 0x00B2, 0x00B9, 0x00A0, 0x3000, 0x2028, 0x0085, 0x1680, 0x2000, 0xFEFF, 0x2212, 0xFF0B,
      0xFF0D, 0x201C, 0xFF02, 0xFF3C, 0x00A5, 0x0100, 0x0109, 0x0120, 0x0122, 0x015C, 0x012F, 0x013A, 0x0130,
      0x0141, 0x0161, 0x0230, 0x0139, 0x092D, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFE, 0xFFFF, 0x0080, 0x00AD,
  };
  if (byte < 0x80) return static_cast<char16_t>(byte);
  // The table has 52 entries, so the index wraps: 0x80 and 0xB4 both give the first one.
  return kSpecialUnits[(byte - 0x80) % std::size(kSpecialUnits)];
}

std::u16string UpperAsciiReference(const std::u16string& text) {
  std::u16string upper;
  for (char16_t unit : text) {
    upper.push_back(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit);
  }
  return upper;
}

std::string Describe(const std::u16string& text) {
  std::string out = "\"";
  for (char16_t unit : text) {
    // Backslash and quote are escaped too, so an escape in the report can't be mistaken for the
    // text's own characters.
    if (unit >= 0x20 && unit < 0x7F && unit != u'\\' && unit != u'"') {
      out.push_back(static_cast<char>(unit));
    } else {
      // Six characters and the terminating zero need seven bytes.
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(unit));
      out += escaped;
    }
  }
  return out + "\" (" + std::to_string(text.size()) + " units)";
}

std::string DescribeValue(const std::u16string& value) { return Describe(value); }

std::string DescribeValue(const std::vector<std::u16string>& value) {
  std::string out = "[";
  for (const std::u16string& text : value) out += "\n    " + Describe(text);
  return out + "\n  ]";
}

std::string DescribeValue(const std::vector<std::size_t>& value) {
  std::string out = "[";
  for (std::size_t number : value) out += " " + std::to_string(number);
  return out + " ]";
}

void FuzzFailure(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n==== fuzz property violated at %s:%d\n%s\n", file, line, what.c_str());
  // Flushed first, because abort need not write out buffered output.
  std::fflush(stderr);
  std::abort();
}

std::vector<std::u16string> PiecesBetweenQuotes(const std::u16string& text) {
  // Starting with one piece makes empty text give one empty piece, and a"b give a and b.
  std::vector<std::u16string> pieces(1);
  for (char16_t unit : text) {
    if (unit == u'"') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(unit);
    }
  }
  return pieces;
}

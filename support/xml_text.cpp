#include "support/xml_text.h"

#include <cstddef>
#include <cstdint>

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when it is not a
// whole, shortest-form sequence of a character that XML allows.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto unit = static_cast<unsigned char>(text[at + i]);
    if ((unit & 0xC0) != 0x80) return 0;
    code = (code << 6) | (unit & 0x3F);
  }
  static constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF) {
    return 0;
  }
  return length;
}

}  // namespace

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char unit = text[at];
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      escaped.push_back('?');
      ++at;
      continue;
    }
    switch (unit) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        if (static_cast<unsigned char>(unit) < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') {
          escaped.push_back('?');
        } else {
          escaped.append(text.substr(at, length));
        }
    }
    at += length;
  }
  return escaped;
}

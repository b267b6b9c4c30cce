#include "errors/last_error_text.h"

#include <cstddef>

#include "support/decimal_text.h"

namespace {

// Room beyond the system's message: enough for the " (%d)" suffix and for the
// whole "LastError (%ld)" text of any code, with the terminating zero.
constexpr std::size_t kExtraUnits = 101;

bool IsTrimmed(char16_t unit) { return unit == u'\r' || unit == u'\n' || unit == u' ' || unit == u'\t'; }

// Copies text to out and returns the position after it.
char16_t* Copy(const char16_t* text, char16_t* out) {
  while (*text != u'\0') *out++ = *text++;
  return out;
}

// Writes " (code)" or "LastError (code)" after out; the block is zeroed, so
// it stays terminated.
void WriteCode(const char16_t* lead, uint32_t code, char16_t* out) {
  out = Copy(lead, out);
  out += WriteDecimal(AsSigned32(code), out);
  *out = u')';
}

}  // namespace

TextBlock LastErrorText(uint32_t code, const SystemMessages& messages) {
  std::u16string message;
  const bool has_message = messages.Lookup(code, message);
  const std::size_t length = has_message ? message.size() : 0;

  TextBlock block(AllocateText(length + kExtraUnits));
  if (block == nullptr) return nullptr;

  if (!has_message) {
    WriteCode(u"LastError (", code, block.get());
    return block;
  }
  // Only the ends are trimmed: line breaks inside a message of several lines stay.
  std::size_t first = 0;
  std::size_t last = length;
  while (first < last && IsTrimmed(message[first])) ++first;
  while (last > first && IsTrimmed(message[last - 1])) --last;
  char16_t* out = block.get();
  for (std::size_t i = first; i < last; ++i) *out++ = message[i];
  WriteCode(u" (", code, out);
  return block;
}

void LastErrorSuffix(uint32_t code, std::u16string& text, const SystemMessages& messages) {
  text.clear();
  text.push_back(u' ');
  const TextBlock block = LastErrorText(code, messages);
  if (block != nullptr) text.append(block.get());
}

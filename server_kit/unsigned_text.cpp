#include "server_kit/unsigned_text.h"

namespace vq {

void AppendUnsigned(std::u16string& text, uint64_t value) {
  char16_t digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) text.push_back(digits[--count]);
}

}  // namespace vq

#include "terminator/termination_failure_text.h"

#include <string>

#include "errors/last_error_text.h"

namespace {

// "%ld" of a 32-bit value, the same on every platform whatever the width of long.
std::u16string Decimal(int32_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::u16string TerminationFailureText(int32_t process_id, uint32_t error, const SystemMessages& messages) {
  std::u16string suffix;
  LastErrorSuffix(error, suffix, messages);
  std::u16string text = u"terminaing process ";
  text += Decimal(process_id);
  text += u" failed:\nError code (";
  text += Decimal(static_cast<int32_t>(error));
  text += u"):  -";
  text += suffix;
  text += u"- ";
  return text;
}

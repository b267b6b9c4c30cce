/*
 * Gets the message suffix first, then joins fixed pieces and numbers in order; process 8 with
 * error 5 gives "terminaing process 8 failed:", then "Error code (5):" and the suffix between
 * dashes.
 */
#include "terminator/termination_failure_text.h"

#include <string>

#include "errors/last_error_text.h"
#include "support/decimal_text.h"

std::u16string TerminationFailureText(int32_t process_id, uint32_t error, const SystemMessages& messages) {
  std::u16string suffix;
  LastErrorSuffix(error, suffix, messages);
  std::u16string text = u"terminaing process ";
  AppendDecimal(text, process_id);
  text += u" failed:\nError code (";
  // "%ld" of the code: its signed 32-bit reading.
  AppendDecimal(text, AsSigned32(error));
  text += u"):  -";
  text += suffix;
  text += u"- ";
  return text;
}

// The lookups' forms that read the process-wide store. Kept apart from the
// lookups themselves, so that a program that passes its own store (the
// server kit and its checker) links without the process-wide store.
#include "options/option_lookup.h"

bool FindOptionToken(std::u16string& result, const char16_t* keyword) {
  return FindOptionToken(ProcessOptionStore(), result, keyword);
}

bool GetOptionValue(std::u16string& result, const char16_t* keyword) {
  return GetOptionValue(ProcessOptionStore(), result, keyword);
}

bool GetSessionId(std::u16string& result) { return GetSessionId(ProcessOptionStore(), result); }

int32_t GetOptionInt(const char16_t* keyword) { return GetOptionInt(ProcessOptionStore(), keyword); }

#include "options/option_lookup.h"

#include <utility>

#include "support/decimal_text.h"

namespace {

bool IsEmptyKeyword(const char16_t* keyword) { return keyword == nullptr || *keyword == u'\0'; }

}  // namespace

std::u16string UpperCaseAscii(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& unit : upper) {
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
  }
  return upper;
}

bool FindOptionToken(const OptionStore& store, std::u16string& result, const char16_t* keyword) {
  result.clear();
  if (IsEmptyKeyword(keyword)) return false;
  const std::u16string upper_keyword = UpperCaseAscii(keyword);
  // The first match in command-line order wins, the program path included.
  for (const std::u16string& token : store.Tokens()) {
    std::u16string upper_token = UpperCaseAscii(token);
    if (upper_token.size() >= upper_keyword.size() &&
        upper_token.compare(0, upper_keyword.size(), upper_keyword) == 0) {
      result = std::move(upper_token);
      return true;
    }
  }
  return false;
}

bool GetOptionValue(const OptionStore& store, std::u16string& result, const char16_t* keyword) {
  result.clear();
  std::u16string token;
  if (!FindOptionToken(store, token, keyword)) return false;
  // Upper-casing keeps lengths, so the keyword's length is where the value starts.
  result = token.substr(std::char_traits<char16_t>::length(keyword));
  return true;
}

int32_t GetOptionInt(const OptionStore& store, const char16_t* keyword) {
  if (IsEmptyKeyword(keyword)) return 0;
  // An absent option converts like an empty value: both give 0.
  std::u16string value;
  GetOptionValue(store, value, keyword);
  return TextToLong(value.c_str());
}

int32_t TextToLong(const char16_t* text) {
  if (text == nullptr) return 0;
  const char16_t* end = text;
  const int32_t value = ConvertDecimal(text, &end);
  // No digit, or anything after them (a blank, a letter, a second sign).
  if (end == text || *end != u'\0') return 0;
  return value;
}

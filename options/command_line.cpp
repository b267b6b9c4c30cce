#include "options/command_line.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr char16_t kBlank = u' ';
constexpr char16_t kTab = u'\t';
constexpr char16_t kQuote = u'"';
constexpr char16_t kBackslash = u'\\';

// Moves a finished token into the store; an empty one is dropped there.
void EndToken(OptionStore& store, std::u16string& token) {
  store.Append(std::move(token));
  token.clear();
}

}  // namespace

void SplitCommandLine(OptionStore& store, std::u16string_view text) {
  store.Clear();
  // The command line is a zero-terminated text: nothing after its first zero
  // belongs to it, and so no token ever holds a zero unit.
  const std::size_t length = std::min(text.find(u'\0'), text.size());

  std::u16string token;
  bool quoting = false;
  std::size_t i = 0;
  while (i < length) {
    const char16_t unit = text[i];
    if (unit == kBlank || unit == kTab) {
      if (quoting) {
        token.push_back(unit);
      } else {
        EndToken(store, token);
      }
      ++i;
    } else if (unit == kQuote) {
      // An opening quote continues the token; a closing one ends it.
      quoting = !quoting;
      if (!quoting) EndToken(store, token);
      ++i;
    } else if (unit == kBackslash) {
      // A run of backslashes is kept as one, inside quotes as well; it escapes nothing.
      token.push_back(unit);
      while (i < length && text[i] == kBackslash) ++i;
    } else {
      token.push_back(unit);
      ++i;
    }
  }
  // Also an unterminated quote: it runs to the end of the line.
  EndToken(store, token);
}

void ParseCommandLine(OptionStore& store, CommandLineSource source) {
  store.Clear();
  const char16_t* command_line = source != nullptr ? source() : nullptr;
  if (command_line == nullptr) return;
  SplitCommandLine(store, std::u16string(command_line));
}

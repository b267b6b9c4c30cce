// Splits random command lines and looks options up in them, against plain
// models: a splitter written from the four-character rules in another shape
// (backslash runs collapsed first, then the text cut at its quotes), and a
// lookup that scans upper-cased copies of the tokens one by one.
//
// Input: a flags byte (bit 0: the rest is UTF-16, two bytes a unit; otherwise
// one byte a unit, see TextUnitForByte), two bytes that pick a token and a
// prefix length for an extra keyword, then the command line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lookup_reference.h"
#include "options/command_line.h"
#include "options/option_lookup.h"
#include "options/option_store.h"
#include "protocol/keywords.h"
#include "protocol/session.h"
#include "reference_conversion.h"

using vq::kAllKeywords;
using vq::kSessionIdKeyword;

namespace {

using Tokens = std::vector<std::u16string>;

bool IsSeparator(char16_t unit) { return unit == u' ' || unit == u'\t'; }

// A backslash escapes nothing and runs collapse inside and outside quotes
// alike, so collapsing them before anything else changes no other rule.
std::u16string CollapseBackslashRuns(const std::u16string& text) {
  std::u16string out;
  for (char16_t unit : text) {
    if (unit == u'\\' && !out.empty() && out.back() == u'\\') continue;
    out.push_back(unit);
  }
  return out;
}

// Between the quotes the text alternates: pieces 0, 2, 4, ... stand outside
// quotes and split at blanks and tabs; pieces 1, 3, ... stand inside. An
// opening quote continues the last fragment before it, and a closing quote
// (or the end, for an unterminated one) ends the token.
Tokens ReferenceSplit(const std::u16string& command_line) {
  const std::u16string text = CollapseBackslashRuns(command_line);
  const std::vector<std::u16string> pieces = PiecesBetweenQuotes(text);
  Tokens tokens;
  std::u16string pending;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i % 2 == 1) {
      if (!pending.empty() || !pieces[i].empty()) tokens.push_back(pending + pieces[i]);
      pending.clear();
      continue;
    }
    std::size_t start = 0;
    for (std::size_t j = 0; j <= pieces[i].size(); ++j) {
      if (j < pieces[i].size() && !IsSeparator(pieces[i][j])) continue;
      const std::u16string field = pieces[i].substr(start, j - start);
      if (j == pieces[i].size()) {
        pending = field;  // may continue into the quoted piece that follows
      } else if (!field.empty()) {
        tokens.push_back(field);
      }
      start = j + 1;
    }
  }
  if (!pending.empty()) tokens.push_back(pending);
  return tokens;
}

// Two backslashes can only meet in a token where the text had a quote between
// them (a\"\x gives a\\x: the runs are two, each of one backslash).
void CheckTokenShape(const Tokens& tokens, const std::u16string& text) {
  const bool backslash_before_quote = text.find(u"\\\"") != std::u16string::npos;
  for (const std::u16string& token : tokens) {
    FUZZ_CHECK(!token.empty());
    FUZZ_CHECK(token.find(u'"') == std::u16string::npos);
    if (!backslash_before_quote) FUZZ_CHECK(token.find(u"\\\\") == std::u16string::npos);
  }
}

// Both forms of each lookup, with result texts that start out dirty.
void CheckLookups(const OptionStore& store, const Tokens& tokens, const std::u16string& keyword) {
  const ReferenceLookup expected = LookUp(tokens, keyword);

  std::u16string token = u"dirty";
  FUZZ_CHECK_EQ(expected.found, FindOptionToken(store, token, keyword.c_str()));
  FUZZ_CHECK_EQ(expected.token, token);
  std::u16string value = u"dirty";
  FUZZ_CHECK_EQ(expected.found, GetOptionValue(store, value, keyword.c_str()));
  FUZZ_CHECK_EQ(expected.value, value);

  const int32_t expected_number = keyword.empty() ? 0 : ReferenceTextToLong(expected.value);
  FUZZ_CHECK_EQ(expected_number, GetOptionInt(store, keyword.c_str()));
}

const char16_t* current_command_line = nullptr;
const char16_t* CurrentCommandLine() { return current_command_line; }
const char16_t* NoCommandLine() { return nullptr; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const bool raw = (input.Byte() & 1) != 0;
  const uint8_t token_pick = input.Byte();
  const uint8_t prefix_pick = input.Byte();
  // The platform hands over a zero-terminated text; nothing after a zero unit
  // is part of the command line.
  const std::u16string text = UpToFirstZero(input.Rest(raw));

  const Tokens expected = ReferenceSplit(text);
  OptionStore store;
  store.Append(u"left over");
  SplitCommandLine(store, text);
  FUZZ_CHECK_EQ(expected, store.Tokens());
  CheckTokenShape(store.Tokens(), text);

  OptionStore parsed;
  parsed.Append(u"left over");
  current_command_line = text.c_str();
  ParseCommandLine(parsed, CurrentCommandLine);
  current_command_line = nullptr;
  FUZZ_CHECK_EQ(expected, parsed.Tokens());
  ParseCommandLine(parsed, NoCommandLine);
  FUZZ_CHECK(parsed.IsEmpty());

  for (const std::u16string& token : store.Tokens()) {
    FUZZ_CHECK_EQ(UpperAsciiReference(token), UpperCaseAscii(token));
  }

  for (const char16_t* keyword : kAllKeywords) CheckLookups(store, expected, keyword);
  CheckLookups(store, expected, u"");
  // A keyword cut from one of the tokens, in the case it was typed, finds
  // something in most inputs, also among units that only look like letters.
  if (!expected.empty()) {
    const std::u16string& source = expected[token_pick % expected.size()];
    CheckLookups(store, expected, source.substr(0, 1 + prefix_pick % source.size()));
  }

  std::u16string result = u"dirty";
  FUZZ_CHECK(!FindOptionToken(store, result, nullptr));
  FUZZ_CHECK(result.empty());
  result = u"dirty";
  FUZZ_CHECK(!GetOptionValue(store, result, nullptr));
  FUZZ_CHECK(result.empty());
  FUZZ_CHECK_EQ(0, GetOptionInt(store, nullptr));

  const ReferenceLookup session = LookUp(expected, kSessionIdKeyword);
  result = u"dirty";
  FUZZ_CHECK_EQ(session.found, GetSessionId(store, result));
  FUZZ_CHECK_EQ(session.value, result);
  return 0;
}

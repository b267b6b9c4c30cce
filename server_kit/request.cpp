#include "server_kit/request.h"

#include <algorithm>
#include <cstdint>

#include "options/option_lookup.h"
#include "protocol/keywords.h"
#include "protocol/request.h"
#include "support/decimal_text.h"

namespace vq {

namespace {

constexpr char16_t kQuote = u'"';

// The table's keyword that token begins with (a to z compared as A to Z, as
// the client's lookups compare), or null. No keyword is the start of another,
// so at most one matches.
const char16_t* KeywordAtStart(std::u16string_view token) {
  for (const char16_t* keyword : kAllKeywords) {
    const std::u16string_view known = keyword;
    // Only the token is upper-cased, so the table's keywords must be in capitals to match.
    if (token.size() >= known.size() && UpperCaseAscii(token.substr(0, known.size())) == known)
      return keyword;
  }
  return nullptr;
}

ReadOutcome Refuse(ServerOptions& options, RequestFault fault, std::size_t position) {
  options.clear();
  return {fault, position};
}

}  // namespace

const std::u16string* FindServerOption(const ServerOptions& options, const char16_t* keyword) {
  if (keyword == nullptr) return nullptr;
  const std::u16string_view wanted = keyword;
  for (const ServerOption& option : options) {
    // Equal pointers settle it quickly; the text comparison finds a keyword given from elsewhere.
    // It reads option.keyword, which therefore must not be null.
    if (option.keyword == keyword || wanted == option.keyword) return &option.value;
  }
  return nullptr;
}

ReadOutcome ReadQuotedOptions(std::u16string_view text, ServerOptions& options) {
  options.clear();
  // A zero-terminated text ends at its first zero, as a command line does.
  text = text.substr(0, std::min(text.find(u'\0'), text.size()));
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] != kQuote) return Refuse(options, RequestFault::kTextOutsideQuotes, i);
    // A value cannot hold a quote, since the next one ends the token. With two tokens of 5 units,
    // quotes included, the first closes at 4 and the second must open at 5; a blank there is a
    // fault.
    const std::size_t close = text.find(kQuote, i + 1);
    if (close == std::u16string_view::npos) return Refuse(options, RequestFault::kUnpairedQuote, i);
    const std::u16string_view token = text.substr(i + 1, close - i - 1);
    const char16_t* keyword = KeywordAtStart(token);
    if (keyword == nullptr) return Refuse(options, RequestFault::kNoKeyword, i);
    // A repeated keyword is still checked, but its value is dropped.
    if (FindServerOption(options, keyword) == nullptr) {
      options.push_back({keyword, std::u16string(token.substr(std::u16string_view(keyword).size()))});
    }
    i = close + 1;
  }
  return {};
}

ReadOutcome ReadRequestMessage(const unsigned char* bytes, std::size_t size, std::u16string& text,
                               ServerOptions& options) {
  text.clear();
  options.clear();
  // Both size checks come before any decoding, so these faults leave text empty.
  if (size > kMessageBytes) return {RequestFault::kTooLong, size};
  if (size % 2 != 0) return {RequestFault::kOddSize, size};
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    // Little-endian units, whatever the host's own order.
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    // What follows the zero is not looked at. text stays filled even if the tokens are then
    // refused, so the caller can still show what was sent.
    if (unit == u'\0') return ReadQuotedOptions(text, options);
    text.push_back(unit);
  }
  text.clear();
  return {RequestFault::kNoTerminatingZero, size};
}

std::u16string DescribeReadOutcome(const ReadOutcome& outcome) {
  const auto position = static_cast<int32_t>(std::min<std::size_t>(outcome.position, INT32_MAX));
  std::u16string text;
  switch (outcome.fault) {
    case RequestFault::kNone:
      return u"read as quoted option tokens";
    case RequestFault::kOddSize:
      text = u"a message of an odd number of bytes is no UTF-16 text: ";
      break;
    case RequestFault::kNoTerminatingZero:
      text = u"the message holds no terminating zero unit in its ";
      break;
    case RequestFault::kTooLong:
      text = u"the message is longer than a request's ";
      AppendDecimal(text, static_cast<int32_t>(kMessageBytes));
      text += u" bytes: ";
      break;
    case RequestFault::kTextOutsideQuotes:
      text = u"text outside the quoted tokens at unit ";
      break;
    case RequestFault::kUnpairedQuote:
      text = u"a quote that is never closed at unit ";
      break;
    case RequestFault::kNoKeyword:
      text = u"a token that does not begin with a known keyword at unit ";
      break;
  }
  AppendDecimal(text, position);
  const bool counts_bytes = outcome.fault == RequestFault::kOddSize ||
                            outcome.fault == RequestFault::kNoTerminatingZero ||
                            outcome.fault == RequestFault::kTooLong;
  if (counts_bytes) text += u" bytes";
  return text;
}

}  // namespace vq

// From random options: the request text and the server's command line are
// the quoted, upper-cased first tokens of their seven keywords in order; the
// request message is the text, its zero and zeros up to exactly 67062 bytes,
// refused exactly when the text is longer than 33530 units; the pipe name is
// "\\.\pipe\" and the upper-cased session value, in a block of exactly its
// length plus one, and no pipe name at all for a value that would leave the
// pipe namespace; the server-start guard's name is the pipe name with slashes.
//
// Input: a flags byte (bit 0: values are UTF-16, two bytes a unit; otherwise
// one byte a unit, see TextUnitForByte; bits 1-4: 1 to 5 make the request
// text up to 33528 ... 33532 units for a second message; bit 5: one long
// value allowed), then options, each: a byte (low 4 bits: one of the 13 keywords,
// or 13 a bare value, 14 a keyword without its colon, 15 a keyword further
// in; bit 4: keyword in lower case; bits 5-7 all set, where allowed: a long
// value), then the value: a length byte and the units, or for a long value a
// two-byte length (up to 34041) and one byte for the unit that fills it. Long tokens are
// kept rare: every lookup upper-cases a copy of each token it passes, so with
// the sanitizers they slow a run down a hundredfold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/message_buffers.h"
#include "fuzz_support.h"
#include "lookup_reference.h"
#include "options/option_store.h"
#include "protocol/keywords.h"
#include "protocol/request.h"
#include "protocol/server_start.h"
#include "protocol/session.h"
#include "reference_conversion.h"
#include "server_kit/request.h"
#include "support/allocation.h"
#include "support/byte_order.h"

using vq::FindServerOption;
using vq::kAllKeywords;
using vq::kCacheWndForBmpOutput3dKeyword;
using vq::kClientLogFileKeyword;
using vq::kCommandKeyword;
using vq::kInFileKeyword;
using vq::kInternalCustomerIdKeyword;
using vq::kInternalTestCachingKeyword;
using vq::kKillPidTimeoutKeyword;
using vq::kOutFileKeyword;
using vq::kPhlHiddenLinesKeyword;
using vq::kProductHandleKeyword;
using vq::kSessionIdKeyword;
using vq::kViewDirKeyword;
using vq::ReadOutcome;
using vq::ReadQuotedOptions;
using vq::ReadRequestMessage;
using vq::RequestFault;
using vq::ServerOption;
using vq::ServerOptions;

namespace {

static_assert(kMessageBytes == 67062, "every request message is 67062 bytes");
static_assert(kMessageBufferUnits == 67062, "each buffer holds 67062 units");
static_assert(kMaxRequestTextUnits == 33530, "the longest request text is 33530 units");

constexpr std::size_t kLongestText = 33530;

const char16_t* const kReferenceRequestKeywords[] = {
    kCommandKeyword,        kInFileKeyword,  kOutFileKeyword,        kProductHandleKeyword,
    kKillPidTimeoutKeyword, kViewDirKeyword, kPhlHiddenLinesKeyword,
};
const char16_t* const kReferenceServerKeywords[] = {
    kSessionIdKeyword,
    kCommandKeyword,
    kInternalCustomerIdKeyword,
    kKillPidTimeoutKeyword,
    kCacheWndForBmpOutput3dKeyword,
    kClientLogFileKeyword,
    kInternalTestCachingKeyword,
};

using Tokens = std::vector<std::u16string>;

template <std::size_t kCount>
std::u16string ReferenceJoin(const Tokens& tokens, const char16_t* const (&keywords)[kCount]) {
  std::u16string joined;
  for (const char16_t* keyword : keywords) {
    const ReferenceLookup lookup = LookUp(tokens, keyword);
    if (lookup.found) joined += u'"' + lookup.token + u'"';
  }
  return joined;
}

std::u16string LowerAscii(const std::u16string& text) {
  std::u16string lower;
  for (char16_t unit : text) {
    lower.push_back(unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit);
  }
  return lower;
}

std::u16string ReadOption(FuzzInput& input, bool raw, bool& long_value_allowed) {
  const uint8_t kind = input.Byte();
  const std::size_t choice = kind & 0x0F;
  std::u16string keyword = choice < std::size(kAllKeywords) ? kAllKeywords[choice] : kAllKeywords[choice % 4];
  if (choice == 14) keyword.pop_back();
  if (choice == 15) keyword.insert(0, u"x");
  if (choice == 13) keyword.clear();
  if ((kind & 0x10) != 0) keyword = LowerAscii(keyword);
  std::u16string value;
  if (long_value_allowed && (kind & 0xE0) == 0xE0) {
    long_value_allowed = false;
    const std::size_t length = input.Word() % (kLongestText + 512);
    value.assign(length, TextUnitForByte(input.Byte()));
  } else {
    value = input.Text(input.Byte(), raw);
  }
  return keyword + value;
}

// Units from..to of block hold expected's units there and zeros after it. The
// message crosses the pipe in the platform's byte order, which on the hosts
// that build these targets is the server's, low byte first.
static_assert(kHostIsLittleEndian, "the request message is little-endian UTF-16");
void CheckUnitsAt(const char16_t* block, std::size_t from, std::size_t to, const std::u16string& expected) {
  // Compared with memcmp: a loop over the units here would be instrumented
  // and cost more than all the rest of a run.
  static const std::vector<char16_t> zeros(kMessageBufferUnits);
  const std::size_t text_end = std::min(to, std::max(from, expected.size()));
  const bool text_equal = std::memcmp(block + from, expected.data() + std::min(from, expected.size()),
                                      (text_end - from) * sizeof(char16_t)) == 0;
  const bool zeros_after =
      std::memcmp(block + text_end, zeros.data(), (to - text_end) * sizeof(char16_t)) == 0;
  if (!text_equal || !zeros_after) {
    FuzzFailure(
        __FILE__, __LINE__,
        "units " + std::to_string(from) + " to " + std::to_string(to) + " differ from " + Describe(expected));
  }
}

void CheckPrepared(MessageBuffers& buffers, const std::u16string& text) {
  const bool fits = text.size() <= kLongestText;
  FUZZ_CHECK_EQ(fits, buffers.Prepare(text));
  if (!fits) {
    FUZZ_CHECK(buffers.Request() == nullptr);
    FUZZ_CHECK(buffers.Reply() == nullptr);
    FUZZ_CHECK(buffers.ReplyText() == nullptr);
    return;
  }
  const auto* request = static_cast<const char16_t*>(buffers.Request());
  FUZZ_CHECK(request != nullptr);
  FUZZ_CHECK(buffers.Reply() != nullptr);
  FUZZ_CHECK(buffers.ReplyText() == buffers.Reply());
  // The message (its first 67062 bytes), then the rest of the buffer: zeros.
  CheckUnitsAt(request, 0, kMessageBytes / 2, text);
  CheckUnitsAt(request, kMessageBytes / 2, kMessageBufferUnits, std::u16string());
  CheckUnitsAt(buffers.ReplyText(), 0, kMessageBufferUnits, std::u16string());
}

std::vector<std::size_t> allocation_sizes;
bool RecordAllocation(std::size_t units) {
  allocation_sizes.push_back(units);
  return false;
}
bool RefuseAllocation(std::size_t) { return true; }

void CheckPipeName(const OptionStore& store, const Tokens& tokens) {
  const ReferenceLookup session = LookUp(tokens, kSessionIdKeyword);
  const std::u16string& value = session.value;
  // Room for the value in a pipe name of at most 256 units, nothing that
  // leaves the pipe namespace, nothing that Windows drops from a pipe's name.
  const bool usable = !value.empty() && value.size() <= 256 - 9 && value.back() != u'.' &&
                      value.back() != u' ' && value.find_first_of(u"\\/") == std::u16string::npos;
  FUZZ_CHECK_EQ(usable, IsUsableSessionValue(value));

  allocation_sizes.clear();
  SetAllocationFailurePredicate(RecordAllocation);
  const TextBlock name = BuildPipeName(store);
  SetAllocationFailurePredicate(nullptr);
  FUZZ_CHECK_EQ(usable, name != nullptr);
  if (!usable) return;
  const std::u16string expected = u"\\\\.\\pipe\\" + value;
  // The block holds the name and its zero, not one unit more: a sanitizer
  // read past it stops the run.
  FUZZ_CHECK_EQ(std::vector<std::size_t>{expected.size() + 1}, allocation_sizes);
  FUZZ_CHECK_EQ(expected, std::u16string(name.get(), expected.size()));
  FUZZ_CHECK(name[expected.size()] == 0);

  // The value as typed: the block carries it unchanged.
  for (const std::u16string& token : tokens) {
    if (UpperAsciiReference(token) != session.token) continue;
    const std::u16string typed = token.substr(std::u16string(kSessionIdKeyword).size());
    const TextBlock typed_name = BuildPipeNameForSession(typed);
    FUZZ_CHECK(typed_name != nullptr);
    const std::u16string typed_expected = u"\\\\.\\pipe\\" + typed;
    FUZZ_CHECK_EQ(typed_expected, std::u16string(typed_name.get(), typed_expected.size()));
    break;
  }

  std::u16string guard = UpToFirstZero(expected);
  for (char16_t& unit : guard) {
    if (unit == u'\\') unit = u'/';
  }
  FUZZ_CHECK_EQ(guard, MakeMutexName(name.get()));

  SetAllocationFailurePredicate(RefuseAllocation);
  const TextBlock refused = BuildPipeName(store);
  SetAllocationFailurePredicate(nullptr);
  FUZZ_CHECK(refused == nullptr);
}

// The kit's reading as a reference of another shape: the text cut at its
// quotes, whose even pieces must be empty and whose odd pieces, each closed by
// a quote, must begin with a keyword; the first piece that breaks a rule says
// why and where.
ReadOutcome ReferenceRead(const std::u16string& whole, ServerOptions& options) {
  options.clear();
  const std::u16string text = UpToFirstZero(whole);
  const std::vector<std::u16string> pieces = PiecesBetweenQuotes(text);
  std::size_t position = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::u16string& piece = pieces[i];
    if (i % 2 == 0) {
      if (!piece.empty()) {
        options.clear();
        return {RequestFault::kTextOutsideQuotes, position};
      }
      position += 1;  // the opening quote that follows, if any
      continue;
    }
    const std::size_t quote = position - 1;
    if (i + 1 == pieces.size()) {
      options.clear();
      return {RequestFault::kUnpairedQuote, quote};
    }
    const char16_t* keyword = nullptr;
    for (const char16_t* known : kAllKeywords) {
      if (LookUp({piece}, known).found) keyword = known;
    }
    if (keyword == nullptr) {
      options.clear();
      return {RequestFault::kNoKeyword, quote};
    }
    if (FindServerOption(options, keyword) == nullptr) {
      options.push_back({keyword, piece.substr(std::u16string(keyword).size())});
    }
    position += piece.size() + 1;  // the piece and its closing quote
  }
  return {};
}

std::vector<std::u16string> Described(const ServerOptions& options) {
  std::vector<std::u16string> described;
  for (const ServerOption& option : options)
    described.push_back(std::u16string(option.keyword) + u"=" + option.value);
  return described;
}

void CheckKitReads(const std::u16string& text) {
  ServerOptions expected;
  const ReadOutcome expected_outcome = ReferenceRead(text, expected);
  ServerOptions read;
  const ReadOutcome outcome = ReadQuotedOptions(text, read);
  FUZZ_CHECK_EQ(static_cast<int>(expected_outcome.fault), static_cast<int>(outcome.fault));
  FUZZ_CHECK_EQ(expected_outcome.position, outcome.position);
  FUZZ_CHECK_EQ(Described(expected), Described(read));
}

// What the kit reads from text built over keywords must be each keyword's
// first value, in order, when no token holds a quote or a zero.
template <std::size_t kCount>
void CheckKitReadsBack(const std::u16string& text, const Tokens& tokens,
                       const char16_t* const (&keywords)[kCount], bool splittable) {
  CheckKitReads(text);
  if (!splittable) return;
  ServerOptions expected;
  for (const char16_t* keyword : keywords) {
    const ReferenceLookup lookup = LookUp(tokens, keyword);
    if (lookup.found) expected.push_back({keyword, lookup.value});
  }
  ServerOptions read;
  FUZZ_CHECK(ReadQuotedOptions(text, read).Ok());
  FUZZ_CHECK_EQ(Described(expected), Described(read));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const uint8_t flags = input.Byte();
  const bool raw = (flags & 1) != 0;
  const int padding = (flags >> 1) & 15;
  bool long_value_allowed = (flags & 0x20) != 0;

  OptionStore store;
  Tokens tokens;
  while (!input.AtEnd()) {
    std::u16string token = ReadOption(input, raw, long_value_allowed);
    if (token.empty()) continue;
    store.Append(token);
    tokens.push_back(token);
  }
  FUZZ_CHECK_EQ(tokens, store.Tokens());

  const std::u16string request = ReferenceJoin(tokens, kReferenceRequestKeywords);
  FUZZ_CHECK_EQ(request, BuildRequestText(store));
  const std::u16string server = ReferenceJoin(tokens, kReferenceServerKeywords);
  FUZZ_CHECK_EQ(server, BuildServerCommandLine(store));

  bool splittable = true;
  std::u16string joined;
  for (const std::u16string& token : tokens) {
    if (token.find_first_of(std::u16string(u"\"\0", 2)) != std::u16string::npos) splittable = false;
    joined += token;
  }
  CheckKitReadsBack(request, tokens, kReferenceRequestKeywords, splittable);
  CheckKitReadsBack(server, tokens, kReferenceServerKeywords, splittable);
  // Any text at all: the raw tokens back to back hold stray quotes and text
  // outside them.
  CheckKitReads(joined);

  TextBlockPages pages;
  MessageBuffers buffers(pages);
  CheckPrepared(buffers, request);
  if (request.size() <= kLongestText) {
    // The message as the pipe carries it reads as its text does.
    std::vector<unsigned char> message(kMessageBytes);
    std::memcpy(message.data(), buffers.Request(), message.size());
    std::u16string message_text;
    ServerOptions from_message;
    ServerOptions from_text;
    const ReadOutcome message_outcome =
        ReadRequestMessage(message.data(), message.size(), message_text, from_message);
    const ReadOutcome text_outcome = ReadQuotedOptions(request, from_text);
    FUZZ_CHECK_EQ(UpToFirstZero(request), message_text);
    FUZZ_CHECK_EQ(static_cast<int>(text_outcome.fault), static_cast<int>(message_outcome.fault));
    FUZZ_CHECK_EQ(Described(from_text), Described(from_message));
  }
  // A second Prepare on the same buffers starts again from zeros: here with
  // the request text made up to a length around the limit (a store that gave
  // such a text itself would make every lookup slow), or with the server's.
  if (padding >= 1 && padding <= 5) {
    const std::size_t length = kLongestText - 3 + static_cast<std::size_t>(padding);
    std::u16string padded = request.substr(0, length);
    padded.resize(length, u'p');
    CheckPrepared(buffers, padded);
  } else {
    CheckPrepared(buffers, server);
  }
  MessageBuffers starved(pages);
  SetAllocationFailurePredicate(RefuseAllocation);
  const bool prepared = starved.Prepare(request);
  SetAllocationFailurePredicate(nullptr);
  FUZZ_CHECK(!prepared);
  FUZZ_CHECK(starved.Request() == nullptr && starved.Reply() == nullptr);

  CheckPipeName(store, tokens);
  // Any text, pipe name or not: only backslashes change.
  for (const std::u16string& token : tokens) {
    std::u16string expected = UpToFirstZero(token);
    for (char16_t& unit : expected) {
      if (unit == u'\\') unit = u'/';
    }
    FUZZ_CHECK_EQ(expected, MakeMutexName(token.c_str()));
  }
  FUZZ_CHECK_EQ(std::u16string(), MakeMutexName(nullptr));

  return 0;
}

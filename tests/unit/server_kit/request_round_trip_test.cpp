// Whatever the client writes, the kit reads back: random command lines go
// through the client's own splitter and builders, and the kit's reading of
// the request text, the request message and the server's command line must
// give each listed keyword's first value, in the builder's order.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "client/message_buffers.h"
#include "options/command_line.h"
#include "options/option_lookup.h"
#include "options/option_store.h"
#include "protocol/keywords.h"
#include "protocol/request.h"
#include "protocol/server_start.h"
#include "server_kit/request.h"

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
using vq::ReadQuotedOptions;
using vq::ReadRequestMessage;
using vq::ServerOptions;

namespace {

// Units that the splitter, the upper-casing or a careless reader treat
// specially: separators, quotes, backslashes, colons, letters of both cases,
// a letter beyond ASCII and a lone surrogate.
constexpr char16_t kAlphabet[] = u" \t\"\\\\:/.aZz09\u00e4\u017f\xd800-";

std::u16string RandomCommandLine(std::mt19937& random) {
  std::u16string text;
  const int tokens = std::uniform_int_distribution<int>(0, 12)(random);
  for (int t = 0; t < tokens; ++t) {
    const int kind = std::uniform_int_distribution<int>(0, 4)(random);
    std::u16string keyword =
        kAllKeywords[std::uniform_int_distribution<std::size_t>(0, std::size(kAllKeywords) - 1)(random)];
    if (kind == 0) keyword.clear();  // text that is no option
    if (kind == 1) {
      for (char16_t& unit : keyword) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
      }
    }
    text += keyword;
    const int length = std::uniform_int_distribution<int>(0, 10)(random);
    for (int i = 0; i < length; ++i) {
      text += kAlphabet[std::uniform_int_distribution<std::size_t>(0, std::size(kAlphabet) - 2)(random)];
    }
    text += u' ';
  }
  return text;
}

ServerOptions ExpectedOptions(const OptionStore& store, std::initializer_list<const char16_t*> keywords) {
  ServerOptions expected;
  std::u16string value;
  for (const char16_t* keyword : keywords) {
    if (GetOptionValue(store, value, keyword)) expected.push_back({keyword, value});
  }
  return expected;
}

void ExpectSame(const ServerOptions& expected, const ServerOptions& actual, const std::u16string& line) {
  ASSERT_EQ(expected.size(), actual.size()) << "command line of " << line.size() << " units";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].keyword, actual[i].keyword);
    EXPECT_EQ(expected[i].value, actual[i].value);
  }
}

TEST(RequestRoundTrip, TheKitReadsBackWhatTheClientsBuildersWrite) {
  std::mt19937 random(20261221);  // fixed: the same cases on every run
  for (int run = 0; run < 2000; ++run) {
    const std::u16string line = RandomCommandLine(random);
    OptionStore store;
    SplitCommandLine(store, line);

    const std::u16string request = BuildRequestText(store);
    ServerOptions read;
    ASSERT_TRUE(ReadQuotedOptions(request, read).Ok());
    const ServerOptions expected_request =
        ExpectedOptions(store, {kCommandKeyword, kInFileKeyword, kOutFileKeyword, kProductHandleKeyword,
                                kKillPidTimeoutKeyword, kViewDirKeyword, kPhlHiddenLinesKeyword});
    ExpectSame(expected_request, read, line);

    // The same through the message, as the pipe carries it.
    TextBlockPages pages;
    MessageBuffers buffers(pages);
    ASSERT_TRUE(buffers.Prepare(request));
    std::vector<unsigned char> message(kMessageBytes);
    std::memcpy(message.data(), buffers.Request(), message.size());
    std::u16string text;
    ASSERT_TRUE(ReadRequestMessage(message.data(), message.size(), text, read).Ok());
    EXPECT_EQ(request, text);
    ExpectSame(expected_request, read, line);

    ASSERT_TRUE(ReadQuotedOptions(BuildServerCommandLine(store), read).Ok());
    ExpectSame(ExpectedOptions(store, {kSessionIdKeyword, kCommandKeyword, kInternalCustomerIdKeyword,
                                       kKillPidTimeoutKeyword, kCacheWndForBmpOutput3dKeyword,
                                       kClientLogFileKeyword, kInternalTestCachingKeyword}),
               read, line);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

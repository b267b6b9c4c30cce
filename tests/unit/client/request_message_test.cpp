#include "client/request_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "client/server_command_line.h"
#include "client_test_support.h"

namespace {

using RequestText = ClientTest;

TEST_F(RequestText, JoinsQuotedTokensInTableOrderWhateverTheCommandLineOrder) {
  std::vector<std::u16string> options = {u"/session_id:s1", u"/in_file:c:\\data\\a.xml", u"/command:Execute"};
  std::sort(options.begin(), options.end());
  do {
    options_.Clear();
    options_.Append(u"vqPipeClient.exe");
    for (const std::u16string& option : options) options_.Append(option);
    const std::u16string text = BuildRequestText(options_);
    EXPECT_EQ(u"\"/COMMAND:EXECUTE\"\"/IN_FILE:C:\\DATA\\A.XML\"", text);
    EXPECT_EQ(42u, text.size());
  } while (std::next_permutation(options.begin(), options.end()));
}

TEST_F(RequestText, AllSevenInReverseComeOutInTableOrder) {
  SetCommandLine({u"/phl_hidden_lines:1", u"/view_dir:v", u"/kill_pid_timeout:5", u"/product_handle:7",
                  u"/out_file:o.txt", u"/in_file:i.xml", u"/command:execute"});
  EXPECT_EQ(
      u"\"/COMMAND:EXECUTE\"\"/IN_FILE:I.XML\"\"/OUT_FILE:O.TXT\"\"/PRODUCT_HANDLE:7\""
      u"\"/KILL_PID_TIMEOUT:5\"\"/VIEW_DIR:V\"\"/PHL_HIDDEN_LINES:1\"",
      BuildRequestText(options_));
}

TEST_F(RequestText, NoForwardedOptionGivesAnEmptyText) {
  SetCommandLine({u"/session_id:s1", u"/client_log_file:x", u"/COMMAND", u"x/command:exit"});
  EXPECT_EQ(u"", BuildRequestText(options_));
}

// What both forwarded texts share, row by row for each: the first occurrence
// of an option wins, and the text is built from the store it is given.
struct BuiltTextCase {
  const char* name;
  std::u16string (*build)(const OptionStore&);
  std::vector<std::u16string> tokens;  // of the store given, after the program path
  std::u16string text;
};

void PrintTo(const BuiltTextCase& row, std::ostream* os) { *os << row.name; }

class ForwardedTexts : public ClientTest, public ::testing::WithParamInterface<BuiltTextCase> {};

TEST_P(ForwardedTexts, AreBuiltFromTheGivenStore) {
  // Another store, which must not be read.
  SetCommandLine({u"/view_dir:process", u"/session_id:process"});
  OptionStore given;
  given.Append(u"p.exe");
  for (const std::u16string& token : GetParam().tokens) given.Append(token);
  EXPECT_EQ(GetParam().text, GetParam().build(given));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ForwardedTexts,
    ::testing::Values(
        BuiltTextCase{"RequestFirstOccurrenceWins",
                      &BuildRequestText,
                      {u"/command:EXIT", u"/in_file:", u"/command:NO_OP", u"/in_file:b"},
                      u"\"/COMMAND:EXIT\"\"/IN_FILE:\""},
        BuiltTextCase{"ServerLineFirstOccurrenceWinsAndQuotedBlanksStay",
                      &BuildServerCommandLine,
                      {u"/session_id:a b", u"/session_id:c", u"/command:EXIT", u"/command:NO_OP"},
                      u"\"/SESSION_ID:A B\"\"/COMMAND:EXIT\""},
        BuiltTextCase{"RequestTakesTheGivenStore", &BuildRequestText, {u"/view_dir:d"}, u"\"/VIEW_DIR:D\""},
        BuiltTextCase{"ServerLineTakesTheGivenStore",
                      &BuildServerCommandLine,
                      {u"/session_id:given"},
                      u"\"/SESSION_ID:GIVEN\""}),
    CaseName());

// Where each option goes: into the request text, onto the server's command
// line, both, or neither.
struct Forwarding {
  std::u16string option;
  bool in_request;
  bool on_server_line;
};

void PrintTo(const Forwarding& row, std::ostream* os) { *os << Narrow(row.option); }

class ForwardedOptions : public ClientTest, public ::testing::WithParamInterface<Forwarding> {};

TEST_P(ForwardedOptions, GoWhereTheirKeywordIsListed) {
  SetCommandLine({GetParam().option});
  std::u16string quoted = u"\"" + GetParam().option + u"\"";
  std::transform(quoted.begin(), quoted.end(), quoted.begin(),
                 [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; });
  EXPECT_EQ(GetParam().in_request ? quoted : u"", BuildRequestText(options_));
  EXPECT_EQ(GetParam().on_server_line ? quoted : u"", BuildServerCommandLine(options_));
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, ForwardedOptions,
    ::testing::Values(Forwarding{u"/command:Execute", true, true},
                      Forwarding{u"/kill_pid_timeout:5", true, true}, Forwarding{u"/in_file:a", true, false},
                      Forwarding{u"/out_file:b", true, false}, Forwarding{u"/product_handle:3", true, false},
                      Forwarding{u"/view_dir:c:\\v", true, false},
                      Forwarding{u"/phl_hidden_lines:1", true, false},
                      Forwarding{u"/session_id:s1", false, true},
                      Forwarding{u"/internalcustomerid:9", false, true},
                      Forwarding{u"/cache_wnd_for_bmp_output_3d:1", false, true},
                      Forwarding{u"/client_log_file:c:\\log.txt", false, true},
                      Forwarding{u"/internal_test_caching:0", false, true},
                      Forwarding{u"/kill_pid:12", false, false}, Forwarding{u"/unknown:1", false, false}));

// The request buffer's units, read back as the server would.
std::u16string RequestUnits(const MessageBuffers& buffers, std::size_t units) {
  const auto* bytes = static_cast<const uint8_t*>(buffers.Request());
  return UnitsOf(std::vector<uint8_t>(bytes, bytes + units * 2));
}

constexpr std::size_t kBufferBytes = kMessageBufferUnits * 2;

TEST(MessageBuffers, EmptyTextGivesAnAllZeroMessageAndReplyBuffer) {
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  ASSERT_TRUE(buffers.Prepare(u""));
  EXPECT_EQ(std::u16string(kMessageBufferUnits, u'\0'), RequestUnits(buffers, kMessageBufferUnits));
  const char16_t* reply = buffers.ReplyText();
  EXPECT_TRUE(std::all_of(reply, reply + kMessageBufferUnits, [](char16_t c) { return c == 0; }));
}

TEST(MessageBuffers, TextIsCopiedLittleEndianWithItsZeroAndZerosAfter) {
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  ASSERT_TRUE(buffers.Prepare(u"\"/COMMAND:\u00e4\u20ac\""));
  const auto* bytes = static_cast<const uint8_t*>(buffers.Request());
  EXPECT_EQ(0x22, bytes[0]);
  EXPECT_EQ(0x00, bytes[1]);
  EXPECT_EQ(0xAC, bytes[22]);  // U+20AC, low byte first
  EXPECT_EQ(0x20, bytes[23]);
  const std::u16string units = RequestUnits(buffers, kMessageBufferUnits);
  EXPECT_EQ(u"\"/COMMAND:\u00e4\u20ac\"" + std::u16string(kMessageBufferUnits - 13, u'\0'), units);
}

TEST(MessageBuffers, LongestTextFillsTheMessageWithItsZeroAsTheLastUnit) {
  const std::u16string text(kMaxRequestTextUnits, u'A');
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  ASSERT_TRUE(buffers.Prepare(text));
  const std::u16string message = RequestUnits(buffers, kMessageBytes / 2);
  EXPECT_EQ(33531u, message.size());
  EXPECT_EQ(text, message.substr(0, 33530));
  EXPECT_EQ(u'\0', message[33530]);
}

TEST(MessageBuffers, RefuseATextOneUnitTooLong) {
  FakeClientPlatform system;
  MessageBuffers buffers(system);
  ASSERT_TRUE(buffers.Prepare(u"x"));
  EXPECT_FALSE(buffers.Prepare(std::u16string(33531, u'A')));
  EXPECT_EQ(nullptr, buffers.Request());
  EXPECT_EQ(nullptr, buffers.ReplyText());
  EXPECT_EQ(0, system.OpenPageBlocks());
}

// Buffers used once and prepared again (as a process that makes many
// exchanges would) are all zeros again but for the new text: each Prepare
// takes fresh pages and gives the old ones back, and the last ones go with
// the buffers.
TEST(MessageBuffers, EachPrepareTakesFreshZeroedPagesAndGivesTheOldOnesBack) {
  FakeClientPlatform system;
  {
    MessageBuffers buffers(system);
    ASSERT_TRUE(buffers.Prepare(u"\"/COMMAND:LONGER_TEXT\""));
    std::fill_n(static_cast<char16_t*>(buffers.Reply()), kMessageBytes / 2, u'9');
    ASSERT_TRUE(buffers.Prepare(u"\"/C:X\""));
    EXPECT_EQ(u"\"/C:X\"" + std::u16string(kMessageBufferUnits - 6, u'\0'),
              RequestUnits(buffers, kMessageBufferUnits));
    const char16_t* reply = buffers.ReplyText();
    EXPECT_TRUE(std::all_of(reply, reply + kMessageBufferUnits, [](char16_t c) { return c == 0; }));
    EXPECT_EQ(2, system.OpenPageBlocks());
  }
  EXPECT_EQ(std::vector<std::size_t>(4, kBufferBytes), system.PageRequests());
  EXPECT_EQ(0, system.OpenPageBlocks());
}

// The request's pages are asked for first, the reply's second; here the
// pages of one, the other or both cannot be had.
struct PagesLost {
  const char* name;
  int nth_failing;  // 1: the request's, 2: the reply's, 0: every block of the buffers' size
};

int buffer_blocks_seen = 0;
int buffer_block_failing = 0;
bool FailBufferBlocks(std::size_t units) {
  if (units != kMessageBufferUnits) return false;
  return buffer_block_failing == 0 || ++buffer_blocks_seen == buffer_block_failing;
}

class MessageBuffersWithoutPages : public ::testing::TestWithParam<PagesLost> {
 protected:
  void SetUp() override {
    buffer_blocks_seen = 0;
    buffer_block_failing = GetParam().nth_failing;
  }
  void TearDown() override { SetAllocationFailurePredicate(nullptr); }
};

TEST_P(MessageBuffersWithoutPages, HoldNoBufferAndGiveBackWhatTheyGot) {
  FakeClientPlatform system;
  MessageBuffers buffers(system);
  SetAllocationFailurePredicate(FailBufferBlocks);
  const bool prepared = buffers.Prepare(u"\"/COMMAND:NO_OP\"");
  SetAllocationFailurePredicate(nullptr);
  EXPECT_FALSE(prepared);
  EXPECT_EQ(nullptr, buffers.Request());
  EXPECT_EQ(nullptr, buffers.Reply());
  EXPECT_EQ(0, system.OpenPageBlocks());
  // The reply's pages are not asked for once the request's are refused.
  EXPECT_EQ(GetParam().nth_failing == 2 ? 2u : 1u, system.PageRequests().size());
}

INSTANTIATE_TEST_SUITE_P(Buffers, MessageBuffersWithoutPages,
                         ::testing::Values(PagesLost{"Both", 0}, PagesLost{"RequestOnly", 1},
                                           PagesLost{"ReplyOnly", 2}),
                         CaseName());

struct ReplyCase {
  const char* name;
  std::u16string reply;
  int32_t number;
};

void PrintTo(const ReplyCase& row, std::ostream* os) { *os << row.name; }

class ParsedReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ParsedReplies, ReadTheLeadingDecimalNumber) {
  EXPECT_EQ(GetParam().number, ParseReply(GetParam().reply.c_str()));
}

// How the reply is wired to the conversion: a number, a negative one, an
// empty reply, and the rest after the digits not looked at. The conversion's
// own rows (white space, signs, bounds, digits of other scripts) are those
// of ConvertDecimal in decimal_text_test.cpp.
INSTANTIATE_TEST_SUITE_P(Replies, ParsedReplies,
                         ::testing::Values(ReplyCase{"Number", u"42", 42}, ReplyCase{"Negative", u"-13", -13},
                                           ReplyCase{"Empty", u"", 0},
                                           ReplyCase{"RestAfterTheDigitsIsNotLookedAt", u"7abc", 7}),
                         CaseName());

TEST(ParseReply, NullReplyIsZero) { EXPECT_EQ(0, ParseReply(nullptr)); }

}  // namespace

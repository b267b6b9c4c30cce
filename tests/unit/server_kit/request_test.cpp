/*
 * Pins down how request text is read, in two layers. ReadQuotedOptions takes a row of quoted
 * tokens that touch each other and fills a list of keywords and values; ReadRequestMessage first
 * decodes the bytes of a message into such text and then has it read the same way. Both report a
 * ReadOutcome with a fault and a position, which DescribeReadOutcome puts into words. The tables
 * of malformed input fix which fault is reported and what is left in the output arguments.
 */
#include "server_kit/request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/keywords.h"

using vq::DescribeReadOutcome;
using vq::FindServerOption;
using vq::kCommandKeyword;
using vq::kInFileKeyword;
using vq::kKillPidTimeoutKeyword;
using vq::kOutFileKeyword;
using vq::kSessionIdKeyword;
using vq::kViewDirKeyword;
using vq::ReadOutcome;
using vq::ReadQuotedOptions;
using vq::ReadRequestMessage;
using vq::Request;
using vq::RequestFault;
using vq::ServerOptions;

namespace {

// Makes UTF-16 text printable in a failure message, which is a stream of char; a unit from 0x80 up
// becomes a question mark.
std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (char16_t unit : text) narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return narrow;
}

struct Expected {
  const char16_t* keyword;
  std::u16string value;
};

// Compares by index, so the order of the options counts as well as their content. The size is
// asserted first to keep the loop inside both lists.
void ExpectOptions(const std::vector<Expected>& expected, const ServerOptions& options) {
  ASSERT_EQ(expected.size(), options.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].keyword, options[i].keyword) << "option " << i;
    EXPECT_EQ(expected[i].value, options[i].value) << "option " << i;
  }
}

TEST(ReadQuotedOptions, ReadsTheClientsTokensInTheirOrder) {
  ServerOptions options;
  const ReadOutcome outcome = ReadQuotedOptions(
      u"\"/COMMAND:EXECUTE\"\"/IN_FILE:C:\\DATA\\IN "
      u"FILES\\A.XML\"\"/KILL_PID_TIMEOUT:5\"\"/VIEW_DIR:D:\\V\\\"",
      options);
  ASSERT_TRUE(outcome.Ok()) << Narrow(DescribeReadOutcome(outcome));
  // A backslash before the closing quote escapes nothing.
  ExpectOptions({{kCommandKeyword, u"EXECUTE"},
                 {kInFileKeyword, u"C:\\DATA\\IN FILES\\A.XML"},
                 {kKillPidTimeoutKeyword, u"5"},
                 {kViewDirKeyword, u"D:\\V\\"}},
                options);
}

// The third token repeats the first keyword in lower case and is dropped, so S1 stays. An empty
// value is still an option: its lookup gives a pointer to an empty string, while a missing or null
// keyword gives a null pointer.
TEST(ReadQuotedOptions, FirstTokenOfAKeywordWinsAndEmptyValuesCount) {
  ServerOptions options;
  ASSERT_TRUE(ReadQuotedOptions(u"\"/SESSION_ID:S1\"\"/COMMAND:\"\"/session_id:S2\"", options).Ok());
  ExpectOptions({{kSessionIdKeyword, u"S1"}, {kCommandKeyword, u""}}, options);
  ASSERT_NE(nullptr, FindServerOption(options, u"/COMMAND:"));
  EXPECT_EQ(u"", *FindServerOption(options, kCommandKeyword));
  EXPECT_EQ(nullptr, FindServerOption(options, kInFileKeyword));
  EXPECT_EQ(nullptr, FindServerOption(options, nullptr));
}

// The keyword is matched without regard to case and reported in its listed form, but the value
// keeps its case: /command:Exit gives kCommandKeyword with Exit.
TEST(ReadQuotedOptions, KeywordsMatchAsTheClientMatchesThemAndValuesStayAsWritten) {
  ServerOptions options;
  ASSERT_TRUE(ReadQuotedOptions(u"\"/command:Exit\"\"/IN_FILE:\u00e4\"", options).Ok());
  ExpectOptions({{kCommandKeyword, u"Exit"}, {kInFileKeyword, u"\u00e4"}}, options);
}

TEST(ReadQuotedOptions, EmptyTextHoldsNoOptionAndAZeroEndsTheText) {
  // Starts with an entry so that the test shows the list being emptied, not just left alone.
  ServerOptions options = {{kCommandKeyword, u"left over"}};
  ASSERT_TRUE(ReadQuotedOptions(u"", options).Ok());
  EXPECT_TRUE(options.empty());
  // The token has 16 units, the zero 1 and the rest 7, hence the length 24. Without it the string
  // would end at the zero and the text behind it would never reach the reader.
  ASSERT_TRUE(ReadQuotedOptions(std::u16string(u"\"/COMMAND:NO_OP\"\0garbage", 24), options).Ok());
  ExpectOptions({{kCommandKeyword, u"NO_OP"}}, options);
}

struct MalformedCase {
  const char* name;
  std::u16string text;
  RequestFault fault;
  // Counted in UTF-16 units from 0: the first unit outside the quotes, or the opening quote of the
  // faulty token. The token "/COMMAND:A" takes 12 units with its quotes, so whatever follows it
  // stands at 12.
  std::size_t position;
};

void PrintTo(const MalformedCase& row, std::ostream* os) { *os << row.name; }

class MalformedText : public testing::TestWithParam<MalformedCase> {};

// A fault empties the whole list. In the UnknownKeyword row the first token is good, yet its
// option must not remain.
TEST_P(MalformedText, IsRefusedWithItsReasonAndPlace) {
  ServerOptions options = {{kCommandKeyword, u"left over"}};
  const ReadOutcome outcome = ReadQuotedOptions(GetParam().text, options);
  EXPECT_EQ(GetParam().fault, outcome.fault);
  EXPECT_EQ(GetParam().position, outcome.position);
  EXPECT_FALSE(outcome.Ok());
  EXPECT_TRUE(options.empty());
}

// The lambda turns each row's name into part of a test name, so names must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedText,
    testing::Values(
        MalformedCase{"NoQuotes", u"/COMMAND:EXIT", RequestFault::kTextOutsideQuotes, 0},
        MalformedCase{"BlankBetween", u"\"/COMMAND:A\" \"/IN_FILE:B\"", RequestFault::kTextOutsideQuotes, 12},
        MalformedCase{"TrailingBlank", u"\"/COMMAND:A\" ", RequestFault::kTextOutsideQuotes, 12},
        MalformedCase{"WordBetween", u"\"/COMMAND:A\"x\"/IN_FILE:B\"", RequestFault::kTextOutsideQuotes, 12},
        MalformedCase{"ProgramNameFirst", u"vqPipeServer.exe \"/SESSION_ID:S\"",
                      RequestFault::kTextOutsideQuotes, 0},
        MalformedCase{"Unclosed", u"\"/COMMAND:EXIT", RequestFault::kUnpairedQuote, 0},
        MalformedCase{"UnclosedSecond", u"\"/COMMAND:A\"\"", RequestFault::kUnpairedQuote, 12},
        MalformedCase{"EmptyToken", u"\"\"", RequestFault::kNoKeyword, 0},
        MalformedCase{"UnknownKeyword", u"\"/COMMAND:A\"\"/FROB:1\"", RequestFault::kNoKeyword, 12},
        MalformedCase{"KeywordWithoutColon", u"\"/COMMAND\"", RequestFault::kNoKeyword, 0},
        MalformedCase{"KeywordFurtherIn", u"\"x/COMMAND:A\"", RequestFault::kNoKeyword, 0},
        MalformedCase{"NoSlash", u"\"COMMAND:A\"", RequestFault::kNoKeyword, 0}),
    [](const testing::TestParamInfo<MalformedCase>& row) { return row.param.name; });

// Lays the text out with the low byte of each unit first, in a buffer already filled with zeros.
// Text that does not fit is cut, and the terminating zero is there only if size leaves at least
// two bytes behind the text.
std::vector<unsigned char> Message(const std::u16string& text, std::size_t size) {
  std::vector<unsigned char> bytes(size, 0);
  for (std::size_t i = 0; i < text.size() && 2 * i + 1 < size; ++i) {
    bytes[2 * i] = static_cast<unsigned char>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(text[i] >> 8);
  }
  return bytes;
}

TEST(ReadRequestMessage, ReadsTheTextUpToItsZeroInAnyMessageSizeUpToTheLimit) {
  // 67062 bytes is the longest message accepted here. 34 is the shortest that holds this text: 16
  // units take 32 bytes and the zero 2.
  for (const std::size_t size : {std::size_t{67062}, std::size_t{34}}) {
    const std::vector<unsigned char> bytes = Message(u"\"/COMMAND:NO_OP\"", size);
    std::u16string text;
    ServerOptions options;
    ASSERT_TRUE(ReadRequestMessage(bytes.data(), bytes.size(), text, options).Ok()) << size;
    EXPECT_EQ(u"\"/COMMAND:NO_OP\"", text);
    ExpectOptions({{kCommandKeyword, u"NO_OP"}}, options);
  }
}

TEST(ReadRequestMessage, ZeroBytesAreARequestWithoutOptions) {
  const std::vector<unsigned char> bytes(67062, 0);
  // Old content shows that the text is replaced even when the request is empty.
  std::u16string text = u"old";
  ServerOptions options;
  ASSERT_TRUE(ReadRequestMessage(bytes.data(), bytes.size(), text, options).Ok());
  EXPECT_EQ(u"", text);
  EXPECT_TRUE(options.empty());
}

struct MessageCase {
  const char* name;
  std::vector<unsigned char> bytes;
  RequestFault fault;
};

void PrintTo(const MessageCase& row, std::ostream* os) { *os << row.name; }

class MalformedMessage : public testing::TestWithParam<MessageCase> {};

// For these faults the position is the size of the message in bytes, not a unit in the text. In
// the Empty row data() may be null, with a size of 0.
TEST_P(MalformedMessage, IsRefused) {
  std::u16string text;
  ServerOptions options;
  const std::vector<unsigned char>& bytes = GetParam().bytes;
  const ReadOutcome outcome = ReadRequestMessage(bytes.data(), bytes.size(), text, options);
  EXPECT_EQ(GetParam().fault, outcome.fault);
  EXPECT_EQ(bytes.size(), outcome.position);
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(options.empty());
}

// Apart from NoZero and Empty, the rows are all zeros, so a terminator is not what they lack: 3
// bytes fail for being odd and 67064 for passing the limit by one unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedMessage,
    testing::Values(
        MessageCase{"OddSize", std::vector<unsigned char>(3, 0), RequestFault::kOddSize},
        MessageCase{"NoZero", std::vector<unsigned char>(67062, 'A'), RequestFault::kNoTerminatingZero},
        MessageCase{"Empty", {}, RequestFault::kNoTerminatingZero},
        MessageCase{"LongerThanARequest", std::vector<unsigned char>(67064, 0), RequestFault::kTooLong}),
    [](const testing::TestParamInfo<MessageCase>& row) { return row.param.name; });

// Unlike a fault of the message itself, a fault in the tokens leaves the decoded text in place, so
// a caller can still show what arrived.
TEST(ReadRequestMessage, TextThatIsNoTokensIsRefusedAfterDecoding) {
  const std::vector<unsigned char> bytes = Message(u"COMMAND=EXIT", 67062);
  std::u16string text;
  ServerOptions options;
  EXPECT_EQ(RequestFault::kTextOutsideQuotes,
            ReadRequestMessage(bytes.data(), bytes.size(), text, options).fault);
  EXPECT_EQ(u"COMMAND=EXIT", text);
}

TEST(DescribeReadOutcome, SaysWhatAndWhere) {
  EXPECT_EQ(u"text outside the quoted tokens at unit 12",
            DescribeReadOutcome({RequestFault::kTextOutsideQuotes, 12}));
  EXPECT_EQ(u"a message of an odd number of bytes is no UTF-16 text: 3 bytes",
            DescribeReadOutcome({RequestFault::kOddSize, 3}));
  // The remaining faults, and kNone too, need only have some description; their wording is not
  // fixed here.
  for (const RequestFault fault :
       {RequestFault::kNone, RequestFault::kNoTerminatingZero, RequestFault::kTooLong,
        RequestFault::kUnpairedQuote, RequestFault::kNoKeyword}) {
    EXPECT_FALSE(DescribeReadOutcome({fault, 0}).empty());
  }
}

// Find needs nothing but the options filled in. It returns null for an absent keyword, so the
// pointer is asserted before it is read.
TEST(Request, FindLooksUpItsOptions) {
  Request request;
  request.options = {{kCommandKeyword, u"EXIT"}};
  ASSERT_NE(nullptr, request.Find(kCommandKeyword));
  EXPECT_EQ(u"EXIT", *request.Find(kCommandKeyword));
  EXPECT_EQ(nullptr, request.Find(kOutFileKeyword));
}

}  // namespace

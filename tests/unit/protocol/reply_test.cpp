#include "protocol/reply.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "case_name.h"

using vq::BeginsWithDecimalNumber;
using vq::ParseReply;
using vq::ReplyMessage;

namespace {

TEST(ReplyMessage, IsTheDecimalCodeWithItsZeroAndReadsBackAsTheClientReadsIt) {
  // The explicit length keeps the terminating zero in the expected string: three units for -13 and
  // one for the zero. Built from the literal alone, the string would stop before it.
  EXPECT_EQ(std::u16string(u"-13\0", 4), ReplyMessage(-13));
  EXPECT_EQ(std::u16string(u"0\0", 2), ReplyMessage(0));
  // The two bounds matter most: the magnitude of INT32_MIN does not fit in an int32_t, so negating
  // the code before printing it would overflow.
  for (const int32_t code : {0, 42, -13, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(code, ParseReply(ReplyMessage(code).c_str()));
    EXPECT_TRUE(BeginsWithDecimalNumber(ReplyMessage(code)));
  }
}

struct ReplyCase {
  const char* name;
  std::u16string reply;
  bool number;
};

void PrintTo(const ReplyCase& row, std::ostream* os) { *os << row.name; }

class ReplyForm : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyForm, BeginsWithADecimalNumberOrNot) {
  EXPECT_EQ(GetParam().number, BeginsWithDecimalNumber(GetParam().reply));
}

// The check is about form, not range, so 99999999999 passes although no int32_t holds it. In
// ZeroFirst the literal is split in two because "\05" would be read as one octal escape; the zero
// unit in front then hides the digit 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyForm,
    testing::Values(ReplyCase{"Plain", u"42", true}, ReplyCase{"BlankAndPlus", u" +5", true},
                    ReplyCase{"TabAndMinus", u"\t-0", true}, ReplyCase{"DigitsThenText", u"7abc", true},
                    ReplyCase{"BeyondRange", u"99999999999", true}, ReplyCase{"Letters", u"abc", false},
                    ReplyCase{"Empty", u"", false}, ReplyCase{"SignOnly", u"+", false},
                    ReplyCase{"BlankOnly", u" ", false},
                    ReplyCase{"ZeroFirst",
                              std::u16string(u"\0"
                                             u"5",
                                             2),
                              false},
                    ReplyCase{"FullWidthDigit", u"\uff15", false}),
    [](const testing::TestParamInfo<ReplyCase>& row) { return row.param.name; });

struct ParsedReplyCase {
  const char* name;
  std::u16string reply;
  int32_t number;
};

void PrintTo(const ParsedReplyCase& row, std::ostream* os) { *os << row.name; }

class ParsedReplies : public ::testing::TestWithParam<ParsedReplyCase> {};

TEST_P(ParsedReplies, ReadTheLeadingDecimalNumber) {
  EXPECT_EQ(GetParam().number, ParseReply(GetParam().reply.c_str()));
}

// How the reply is wired to the conversion: a number, a negative one, an
// empty reply, and the rest after the digits not looked at. The conversion's
// own rows (white space, signs, bounds, digits of other scripts) are those
// of ConvertDecimal in decimal_text_test.cpp.
INSTANTIATE_TEST_SUITE_P(Replies, ParsedReplies,
                         ::testing::Values(ParsedReplyCase{"Number", u"42", 42},
                                           ParsedReplyCase{"Negative", u"-13", -13},
                                           ParsedReplyCase{"Empty", u"", 0},
                                           ParsedReplyCase{"RestAfterTheDigitsIsNotLookedAt", u"7abc", 7}),
                         CaseName());

TEST(ParseReply, NullReplyIsZero) { EXPECT_EQ(0, ParseReply(nullptr)); }

}  // namespace

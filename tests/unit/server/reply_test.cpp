/*
 * Checks the reply text in both directions: ReplyMessage writes a code as decimal units with a
 * closing zero, and the client's ParseReply must read the same code back. BeginsWithDecimalNumber
 * is checked on those replies and on a table of other texts.
 */
#include "server/reply.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "client/request_message.h"

namespace {

TEST(ReplyMessage, IsTheDecimalCodeWithItsZeroAndReadsBackAsTheClientReadsIt) {
  // The length is given so that the string keeps the zero: three units for -13 and one more.
  EXPECT_EQ(std::u16string(u"-13\0", 4), ReplyMessage(-13));
  EXPECT_EQ(std::u16string(u"0\0", 2), ReplyMessage(0));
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

// What follows the first digits does not matter, so 7abc passes, and so does a number beyond 32
// bits. The ZeroFirst literal is split because \05 in one piece would be a single octal escape.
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

}  // namespace

/*
 * Runs ReadReply over raw reply bytes and checks the text, the number and the encoding flags it
 * returns. Each row gives the bytes as they arrive and the whole reading expected, and one
 * parameterized test compares them field by field.
 */
#include "checker/reply_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ReplyCase {
  const char* name;
  std::vector<unsigned char> bytes;
  std::u16string text;
  int32_t value;
  bool odd_bytes;
  bool eight_bit;
};

void PrintTo(const ReplyCase& row, std::ostream* os) { *os << row.name; }

class ReplyReadings : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyReadings, AreWhatTheClientReadsFromItsZeroBuffer) {
  const ReplyCase& c = GetParam();
  // An empty vector may give a null data(), so ReadReply has to take a null pointer with size 0 as
  // an empty reply.
  const ReplyReading reading = ReadReply(c.bytes.data(), c.bytes.size());
  EXPECT_EQ(c.text, reading.text);
  EXPECT_EQ(c.value, reading.value);
  EXPECT_EQ(c.bytes.size(), reading.bytes);
  EXPECT_EQ(c.odd_bytes, reading.odd_bytes);
  EXPECT_EQ(c.eight_bit, reading.eight_bit);
  // Either flag alone rules UTF-16 out: Utf16AndAStrayByte reads as 75 and still fails IsUtf16,
  // for its odd length.
  EXPECT_EQ(!c.odd_bytes && !c.eight_bit, reading.IsUtf16());
}

// Units are little-endian. In EightBitWithZero the bytes 2D 32 33 00 pair up as 0x322D and 0x0033,
// which is no number, so the value is 0. Its literal is split because the hexadecimal escape would
// otherwise take in the 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplyReadings,
    testing::Values(
        // clang-format off
        //        name                   bytes                    text             value  odd_bytes  eight_bit
        ReplyCase{"Utf16WithZero",       {'4', 0, '2', 0, 0, 0},  u"42",           42,    false,     false},
        ReplyCase{"Utf16WithoutZero",    {'-', 0, '2', 0},        u"-2",           -2,    false,     false},
        ReplyCase{"Empty",               {},                      u"",             0,     false,     false},
        ReplyCase{"Utf16NotANumber",     {'o', 0, 'k', 0},        u"ok",           0,     false,     false},
        // 8-bit "0" and its zero are also the UTF-16 "0": nothing tells them apart.
        ReplyCase{"EightBitZero",        {'0', 0},                u"0",            0,     false,     false},
        ReplyCase{"EightBitWithZero",    {'-', '2', '3', 0},      u"\x322D" u"3",  0,     false,     true},
        ReplyCase{"EightBitOddLength",   {'-', '2', 0},           u"\x322D",       0,     true,      true},
        // The last odd byte is the low half of a unit whose high half is the buffer's zero.
        ReplyCase{"Utf16AndAStrayByte",  {'7', 0, '5'},           u"75",           75,    true,      false},
        ReplyCase{"EightBitOneDigit",    {'7'},                   u"7",            7,     true,      false}),
    // clang-format on
    [](const testing::TestParamInfo<ReplyCase>& row) { return row.param.name; });

}  // namespace

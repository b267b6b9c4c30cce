/*
 * Checks the conversions between UTF-16 text and signed 32-bit decimals. One table of texts drives
 * two readers: TextToLong wants the text to end with the number, while ConvertDecimal stops after
 * the digits and reports where. Both hold a number that is out of range at the nearest limit. The
 * writers, AppendDecimal and WriteDecimal, and AsSigned32 are checked with values that include the
 * ends of the range.
 */
#include "support/decimal_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "case_name.h"
#include "options/option_lookup.h"

namespace {

struct ConversionCase {
  const char* name;
  std::u16string text;
  int32_t strict;   // TextToLong of the whole text
  int32_t value;    // ConvertDecimal's value
  std::size_t end;  // where ConvertDecimal stopped
};

// Streaming the name alone keeps the texts of 10000 units out of the failure output.
std::ostream& operator<<(std::ostream& out, const ConversionCase& conversion_case) {
  return out << conversion_case.name;
}

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, TextToLongTakesOnlyAWholeNumber) {
  EXPECT_EQ(GetParam().strict, TextToLong(GetParam().text.c_str()));
}

TEST_P(ConversionTest, ConvertDecimalStopsAfterTheDigits) {
  const char16_t* text = GetParam().text.c_str();
  const char16_t* end = nullptr;
  EXPECT_EQ(GetParam().value, ConvertDecimal(text, &end));
  // The distance is counted from the start of the text, so skipped blanks and the sign are
  // included; where no digit is found it is 0, even after blanks or a sign.
  EXPECT_EQ(GetParam().end, static_cast<std::size_t>(end - text));
}

// Must stand above the table, whose rows are built from these strings: such globals in one file
// are initialised in order of definition.
const std::u16string kManyNines(10000, u'9');
const std::u16string kManyZeros(10000, u'0');

// For "\t\r\n 12 34" the digits of 12 end at unit 6: four units of white space and two digits.
// TextToLong gives 0 there, because text is left over. 4294967297 is 2 to the 32 plus 1 and would
// wrap to 1, but gives 2147483647 with all 10 digits passed. The lower limit is written
// -2147483647 - 1 because 2147483648 alone does not fit a 32-bit int.
const ConversionCase kConversionCases[] = {
    {"Plain", u"123", 123, 123, 3},
    {"Zero", u"0", 0, 0, 1},
    {"MinusZero", u"-0", 0, 0, 2},
    {"Negative", u"-5", -5, -5, 2},
    {"PlusSign", u"+7", 7, 7, 2},
    {"LeadingZeros", u"0012", 12, 12, 4},
    {"LeadingBlank", u" 42", 42, 42, 3},
    {"BlankThenPlusSign", u" +5", 5, 5, 3},
    {"WhiteSpaceThenTwoNumbers", u"\t\r\n 12 34", 0, 12, 6},
    {"TrailingBlank", u"42 ", 0, 42, 2},
    {"AsciiWhiteSpaceIsSkipped", u" \t\n\v\f\r-8", -8, -8, 8},
    {"NoBreakSpaceIsNotWhiteSpace", u"\u00a08", 0, 0, 0},
    {"IdeographicSpaceIsNotWhiteSpace", u"\u30008", 0, 0, 0},
    {"ArabicIndicDigitIsNoDigit", u"\u0663", 0, 0, 0},
    {"ArabicIndicDigitsAreNoDigits", u"\u0661\u0662", 0, 0, 0},
    {"FullWidthDigitIsNoDigit", u"\uff13", 0, 0, 0},
    {"FullWidthOneIsNoDigit", u"\uff11", 0, 0, 0},
    {"TrailingLetter", u"12x", 0, 12, 2},
    {"Hexadecimal", u"0x1A", 0, 0, 1},
    {"DecimalPoint", u"1.5", 0, 1, 1},
    {"Empty", u"", 0, 0, 0},
    {"BlanksOnly", u"   ", 0, 0, 0},
    {"MinusAlone", u"-", 0, 0, 0},
    {"PlusAlone", u"+", 0, 0, 0},
    {"BlankThenSign", u"  -", 0, 0, 0},
    {"SignThenBlank", u"- 5", 0, 0, 0},
    {"TwoSigns", u"+-5", 0, 0, 0},
    {"SecondSignAfterDigits", u"5-", 0, 5, 1},
    {"Letters", u"abc", 0, 0, 0},
    {"Int32Max", u"2147483647", 2147483647, 2147483647, 10},
    {"JustAboveInt32Max", u"2147483648", 2147483647, 2147483647, 10},
    {"Int32Min", u"-2147483648", -2147483647 - 1, -2147483647 - 1, 11},
    {"JustBelowInt32Min", u"-2147483649", -2147483647 - 1, -2147483647 - 1, 11},
    {"ElevenNines", u"99999999999", 2147483647, 2147483647, 11},
    {"MinusElevenNines", u"-99999999999", -2147483647 - 1, -2147483647 - 1, 12},
    {"MinusTwentyNines", u"-99999999999999999999", -2147483647 - 1, -2147483647 - 1, 21},
    {"UnsignedReadingOfMinusSeven", u"4294967289", 2147483647, 2147483647, 10},
    {"TwoToThe32DoesNotWrap", u"4294967296", 2147483647, 2147483647, 10},
    {"TwoToThe32PlusOneDoesNotWrap", u"4294967297", 2147483647, 2147483647, 10},
    {"TwoToThe64PlusOneDoesNotWrap", u"18446744073709551617", 2147483647, 2147483647, 20},
    {"ManyNines", kManyNines, 2147483647, 2147483647, kManyNines.size()},
    {"MinusManyNines", u"-" + kManyNines, -2147483647 - 1, -2147483647 - 1, kManyNines.size() + 1},
    {"ManyNinesThenLetter", kManyNines + u"z", 0, 2147483647, kManyNines.size()},
    {"ManyZerosThenFive", kManyZeros + u"5", 5, 5, kManyZeros.size() + 1},
    {"MinusManyZerosThenDigits", u"-" + kManyZeros + u"17", -17, -17, kManyZeros.size() + 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConversionTest, testing::ValuesIn(kConversionCases), CaseName());

TEST(TextToLong, NullTextGivesZero) { EXPECT_EQ(0, TextToLong(nullptr)); }

TEST(ConvertDecimal, EndMayBeLeftOut) { EXPECT_EQ(-31, ConvertDecimal(u" -31 ", nullptr)); }

TEST(ConvertDecimal, NullTextGivesZero) {
  // Points at something first, so that the null written back can be seen.
  const char16_t* end = u"x";
  EXPECT_EQ(0, ConvertDecimal(nullptr, &end));
  EXPECT_EQ(nullptr, end);
}

struct DecimalCase {
  int32_t value;
  std::u16string text;
};

std::ostream& operator<<(std::ostream& out, const DecimalCase& decimal_case) {
  return out << decimal_case.value;
}

// The expected text, with the minus sign spelt out.
std::string NameOfCase(const DecimalCase& decimal_case) {
  // Test names take only letters, digits and underscores, so -9 becomes Minus9.
  std::string name;
  for (const char16_t unit : decimal_case.text) {
    name += unit == u'-' ? std::string("Minus") : std::string(1, static_cast<char>(unit));
  }
  return name;
}

class DecimalTextTest : public testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTest, AppendsTheSignedDecimal) {
  // Text already present shows that the number is appended, not assigned.
  std::u16string text = u"x=";
  AppendDecimal(text, GetParam().value);
  EXPECT_EQ(u"x=" + GetParam().text, text);
}

INSTANTIATE_TEST_SUITE_P(Values, DecimalTextTest,
                         testing::Values(DecimalCase{0, u"0"}, DecimalCase{7, u"7"}, DecimalCase{-9, u"-9"},
                                         DecimalCase{10, u"10"}, DecimalCase{-10000, u"-10000"},
                                         DecimalCase{1000000000, u"1000000000"},
                                         DecimalCase{2147483647, u"2147483647"},
                                         DecimalCase{-2147483647 - 1, u"-2147483648"}),
                         CaseName());

TEST(WriteDecimal, LongestTextFillsTheRoomExactly) {
  // One unit more than the longest decimal, -2147483648 with its 11 units. The mark in the spare
  // unit must survive, which shows that not even a closing zero is written there.
  char16_t out[kMaxDecimalUnits + 1];
  out[kMaxDecimalUnits] = u'#';
  EXPECT_EQ(kMaxDecimalUnits, WriteDecimal(-2147483647 - 1, out));
  EXPECT_EQ(u"-2147483648", std::u16string(out, kMaxDecimalUnits));
  EXPECT_EQ(u'#', out[kMaxDecimalUnits]);
}

TEST(AsSigned32, CodesFromTwoToThe31AreNegative) {
  EXPECT_EQ(0, AsSigned32(0));
  EXPECT_EQ(2147483647, AsSigned32(0x7FFFFFFFu));
  EXPECT_EQ(-2147483647 - 1, AsSigned32(0x80000000u));
  // 0x80070005 is 2147942405; less 2 to the 32, 4294967296, that is -2147024891.
  EXPECT_EQ(-2147024891, AsSigned32(0x80070005u));
  EXPECT_EQ(-1, AsSigned32(0xFFFFFFFFu));
}

}  // namespace

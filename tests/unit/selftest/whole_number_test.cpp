/*
 * Runs WholeNumberUpTo over a table of texts, each with an upper bound, and compares the number
 * returned. Refused text gives 0, so the row for "0" has the same result as a refusal.
 */
#include "selftest/whole_number.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

namespace {

struct NumberCase {
  const char* name;
  const char* text;
  unsigned largest;
  unsigned value;
};

class WholeNumbers : public testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumbers, AreReadOnlyFromDigitsWithinTheirRange) {
  EXPECT_EQ(GetParam().value, WholeNumberUpTo(GetParam().text, GetParam().largest));
}

// Both ends of the range count: 16 of 16 is taken, 17 gives 0. ManyDigits has twenty nines, more
// than 64 bits hold, so a sum that wrapped around could pass as a number in range.
INSTANTIATE_TEST_SUITE_P(Cases, WholeNumbers,
                         testing::Values(NumberCase{"One", "1", 16, 1}, NumberCase{"Largest", "16", 16, 16},
                                         NumberCase{"LeadingZeros", "0012", 16, 12},
                                         NumberCase{"AboveLargest", "17", 16, 0},
                                         NumberCase{"Zero", "0", 16, 0}, NumberCase{"Empty", "", 16, 0},
                                         NumberCase{"Plus", "+5", 16, 0}, NumberCase{"Minus", "-5", 16, 0},
                                         NumberCase{"Blank", " 5", 16, 0},
                                         NumberCase{"TrailingText", "5s", 16, 0},
                                         NumberCase{"ManyDigits", "99999999999999999999", 86400, 0},
                                         NumberCase{"ADay", "86400", 86400, 86400}),
                         CaseName());

}  // namespace

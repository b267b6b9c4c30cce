/*
 * Checks that CheckSessionName puts its 64-bit number, as sixteen zero-padded uppercase
 * hexadecimal digits, after a fixed prefix.
 */
#include "checker/session_name.h"

#include <gtest/gtest.h>

namespace {

TEST(CheckSessionName, HoldsEveryRandomBitAsHexadecimal) {
  EXPECT_EQ(u"VQSERVERCHECK0000000000000000", CheckSessionName(0));
  EXPECT_EQ(u"VQSERVERCHECKFEDCBA9876543210", CheckSessionName(0xFEDCBA9876543210u));
  EXPECT_NE(CheckSessionName(1), CheckSessionName(1ull << 63));
}

}  // namespace

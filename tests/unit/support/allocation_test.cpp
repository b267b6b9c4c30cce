/*
 * Checks that AllocateText gives zeroed blocks and that a predicate can make one size fail.
 */
#include "support/allocation.h"

#include <gtest/gtest.h>

TEST(AllocateText, GivesZeroedBlocksAndFailsOnRequest) {
  TextBlock block(AllocateText(8));
  ASSERT_NE(nullptr, block);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(0, block[i]);

  SetAllocationFailurePredicate([](std::size_t units) { return units == 5; });
  EXPECT_EQ(nullptr, AllocateText(5));
  TextBlock other(AllocateText(6));
  EXPECT_NE(nullptr, other);
  // The predicate stays in force between calls, so it is removed before size 5 is tried again.
  SetAllocationFailurePredicate(nullptr);
  TextBlock again(AllocateText(5));
  EXPECT_NE(nullptr, again);
}

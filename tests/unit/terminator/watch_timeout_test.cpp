#include "terminator/watch_timeout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(WatchTimeoutMilliseconds, ConvertsMinutesAndClampsWhatDoesNotFit) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  // 0 is also what an absent, empty or non-numeric option reads as; 35791 is the
  // largest whole number of minutes whose milliseconds fit.
  const struct {
    int32_t minutes;
    int32_t milliseconds;
  } kCases[] = {
      {kMin, 0},           {-5, 0},       {-1, 0},         {0, 1800000}, {1, 60000}, {30, 1800000},
      {35791, 2147460000}, {35792, kMax}, {1000000, kMax}, {kMax, kMax},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.milliseconds, WatchTimeoutMilliseconds(c.minutes)) << "minutes " << c.minutes;
  }
}

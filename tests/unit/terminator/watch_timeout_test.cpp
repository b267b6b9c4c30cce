#include "terminator/watch_timeout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(WatchTimeoutMilliseconds, ConvertsMinutesAndClampsWhatDoesNotFit) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int32_t minutes;
    int32_t milliseconds;
  } kCases[] = {
      {kMin, 0},          {-5, 0},  {-1, 0},
      {0, 1800000},       // absent, empty and non-numeric options all read as 0
      {1, 60000},         {30, 1800000},
      {35791, 2147460000},  // the largest whole number of minutes that fits
      {35792, kMax},      {1000000, kMax}, {kMax, kMax},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.milliseconds, WatchTimeoutMilliseconds(c.minutes)) << "minutes " << c.minutes;
  }
}

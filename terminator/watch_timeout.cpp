#include "terminator/watch_timeout.h"

#include <limits>

int32_t WatchTimeoutMilliseconds(int32_t minutes) {
  if (minutes < 0) return 0;
  if (minutes == 0) minutes = kDefaultTimeoutMinutes;
  // In 64 bits the product of any 32-bit count of minutes fits, so the clamp
  // is a plain comparison.
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  const int64_t milliseconds = static_cast<int64_t>(minutes) * kMillisecondsPerMinute;
  return static_cast<int32_t>(milliseconds > kLargest ? kLargest : milliseconds);
}

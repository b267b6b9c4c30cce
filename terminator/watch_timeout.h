#pragma once

#include <cstdint>

// The time-out when /KILL_PID_TIMEOUT: is 0, absent or not a number.
inline constexpr int32_t kDefaultTimeoutMinutes = 30;
inline constexpr int64_t kMillisecondsPerMinute = 60000;

// The watch's time-out in milliseconds for a time-out of minutes: 0 for a
// negative value, 30 minutes for 0, otherwise minutes x 60000. Values above
// 35791 minutes do not fit and give the largest count that does (2147483647).
// Never fails.
int32_t WatchTimeoutMilliseconds(int32_t minutes);

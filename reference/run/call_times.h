#pragma once

#include <cstddef>
#include <vector>

// The figures of a set of call times, in milliseconds.
struct CallTimes {
  std::size_t calls = 0;
  double median = 0;
  double p95 = 0;  // nearest rank: the smallest time that at least 95 % of the calls do not exceed
  double p99 = 0;
  double slowest = 0;
};

// The figures of times (any order); all zero for none.
CallTimes SummarizeCallTimes(std::vector<double> times);

// The value at percent (0 < percent <= 100) by nearest rank of samples
// sorted ascending; 0 for no samples.
double NearestRank(const std::vector<double>& sorted, double percent);

// The middle value of samples sorted ascending, the mean of the middle two
// for an even count; 0 for no samples.
double Median(const std::vector<double>& sorted);

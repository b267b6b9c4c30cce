#include "reference/run/call_times.h"

#include <algorithm>
#include <cmath>

double NearestRank(const std::vector<double>& sorted, double percent) {
  if (sorted.empty()) return 0;
  const double rank = std::ceil(percent / 100.0 * static_cast<double>(sorted.size()));
  const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
  return sorted[std::min(index, sorted.size() - 1)];
}

double Median(const std::vector<double>& sorted) {
  const std::size_t n = sorted.size();
  if (n == 0) return 0;
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

CallTimes SummarizeCallTimes(std::vector<double> times) {
  CallTimes summary;
  if (times.empty()) return summary;
  std::sort(times.begin(), times.end());
  summary.calls = times.size();
  summary.median = Median(times);
  summary.p95 = NearestRank(times, 95);
  summary.p99 = NearestRank(times, 99);
  summary.slowest = times.back();
  return summary;
}

#include "bench/bench_stats.h"

#include <algorithm>

#include "protocol/call_schedule.h"

RunSummary Summarize(std::vector<double> samples) {
  RunSummary summary;
  if (samples.empty()) return summary;
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  summary.runs = n;
  summary.median = Median(samples);
  summary.p10 = NearestRank(samples, 10);
  summary.p25 = NearestRank(samples, 25);
  summary.p75 = NearestRank(samples, 75);
  summary.p90 = NearestRank(samples, 90);
  summary.min = samples.front();
  summary.max = samples.back();
  return summary;
}

std::vector<double> PairRatios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] > 0 && b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return ratios;
}

std::vector<double> Succeeded(const std::vector<double>& times) {
  std::vector<double> kept;
  for (const double time : times) {
    if (time > 0) kept.push_back(time);
  }
  return kept;
}

std::vector<uint32_t> ServerStartPauses() {
  // The client pauses after every failed call, the last included.
  std::vector<uint32_t> pauses;
  uint32_t pause_ms = kCallSchedule.first_pause_ms;
  for (int call = 0; call < kCallSchedule.calls_after_start; ++call) {
    pauses.push_back(pause_ms);
    pause_ms = kCallSchedule.NextPause(pause_ms);
  }
  return pauses;
}

std::optional<uint32_t> FirstPauseSumReaching(uint32_t server_delay_ms) {
  // Call k (k = 0 .. 19) comes after the first k pauses; the pause after the
  // last call is followed by no call.
  const std::vector<uint32_t> pauses = ServerStartPauses();
  uint32_t sum = 0;
  for (std::size_t call = 0; call < pauses.size(); ++call) {
    // Tested before the pause is added, so delay 0 gives 0 and the last pause never counts as a
    // call time. For delay 100 the sums 0, 16 and 48 fall short and 112 is returned.
    if (sum >= server_delay_ms) return sum;
    sum += pauses[call];
  }
  return std::nullopt;
}

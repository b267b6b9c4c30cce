#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// NearestRank and Median, which the load tool uses too.
#include "reference/run/call_times.h"

// Figures of a set of timed runs, and the bound that the client's pause
// schedule puts on its first reply after a cold start. Portable, so that the
// arithmetic is checked natively while the timing happens under Wine.

struct RunSummary {
  std::size_t runs = 0;
  double median = 0;
  double p10 = 0;  // nearest rank, as p90
  double p25 = 0;
  double p75 = 0;
  double p90 = 0;  // nearest rank: the smallest value that at least 90 % of the runs do not exceed
  double min = 0;
  double max = 0;
};

// The figures of samples (any order). All zero for no samples.
RunSummary Summarize(std::vector<double> samples);

// a[i] / b[i] for every i at which both are above 0 (a run that failed is
// kept as 0 or below, so that the pairs stay aligned).
std::vector<double> PairRatios(const std::vector<double>& a, const std::vector<double>& b);

// The times above 0: those of the runs that did not fail.
std::vector<double> Succeeded(const std::vector<double>& times);

// The client's pauses after a server start, in order (16, 32, ..., 512, 512, ...),
// one after each of its calls that finds no pipe.
std::vector<uint32_t> ServerStartPauses();

// The first sum of the leading pauses (0 for none) that reaches
// server_delay_ms: the time after the server start at which the client makes
// the call that a server ready after server_delay_ms answers, call times
// aside. Empty when the pipe would come after the client's last call.
std::optional<uint32_t> FirstPauseSumReaching(uint32_t server_delay_ms);

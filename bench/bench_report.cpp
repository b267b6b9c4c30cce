/*
 * Prints the benchmark figures to standard output as fixed-width tables. The title and row
 * functions repeat the same column widths, so a change to one needs the same change in its
 * partner. Headings and rows flush, which also pushes out the column titles printed before them.
 */
#include "bench/bench_report.h"

#include <cstdio>

namespace {
constexpr int kLabelWidth = 44;
}  // namespace

void PrintHeading(const char* title) {
  std::printf("\n== %s\n", title);
  std::fflush(stdout);
}

void PrintSummaryColumns(const char* first_column) {
  std::printf("%-*s %6s %10s %10s %10s %10s %7s\n", kLabelWidth, first_column, "runs", "median ms", "p90 ms",
              "min ms", "max ms", "failed");
}

void PrintSummaryRow(const char* label, const RunSummary& summary, int failed) {
  std::printf("%-*s %6u %10.2f %10.2f %10.2f %10.2f %7d\n", kLabelWidth, label,
              static_cast<unsigned>(summary.runs), summary.median, summary.p90, summary.min, summary.max,
              failed);
  std::fflush(stdout);
}

void PrintRatioColumns() {
  std::printf("%-*s %6s %8s %8s %8s %8s %8s\n", kLabelWidth, "pairs", "pairs", "median", "p25", "p75", "p10",
              "p90");
}

void PrintRatioRow(const char* label, const std::vector<double>& ratios) {
  // Summarize sorts its own copy, so the caller's ratios keep their order.
  const RunSummary r = Summarize(ratios);
  std::printf("%-*s %6u %8.3f %8.3f %8.3f %8.3f %8.3f\n", kLabelWidth, label, static_cast<unsigned>(r.runs),
              r.median, r.p25, r.p75, r.p10, r.p90);
  std::fflush(stdout);
}

// A zero median, as an empty summary has, gives 0 instead of a division by zero.
double Ratio(double a, double b) { return b > 0 ? a / b : 0; }

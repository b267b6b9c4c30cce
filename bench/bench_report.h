#pragma once

#include "bench/bench_stats.h"

// The printed form of the figures: one heading per benchmark, then aligned
// rows. Only printing; nothing here fails.

void PrintHeading(const char* title);
// The column titles of PrintSummaryRow.
void PrintSummaryColumns(const char* first_column);
// label, then median, p90, min and max in milliseconds, then the number of
// runs left out because they failed.
void PrintSummaryRow(const char* label, const RunSummary& summary, int failed);
// The column titles of PrintRatioRow.
void PrintRatioColumns();
// label, then the number of ratios, their median, p25, p75, p10 and p90.
void PrintRatioRow(const char* label, const std::vector<double>& ratios);
// a / b, or 0 when b is not above 0.
double Ratio(double a, double b);

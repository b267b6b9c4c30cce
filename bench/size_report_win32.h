#pragma once

#include "bench/bench_settings.h"

// Prints each executable's size in bytes, and the peak working sets that the
// other benchmarks sampled.
void PrintSizes(const BenchFigures& figures);

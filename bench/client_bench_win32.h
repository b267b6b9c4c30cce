#pragma once

#include "bench/bench_settings.h"

// vqPipeClient's whole run against a warm reference server, interleaved with
// runs of a minimal client that makes only the same pipe call. Prints both
// medians, p90s and their ratio; fills the warm figures and the peak working
// sets of both clients. False when the benchmark could not be set up.
bool RunClientBench(const BenchSettings& settings, BenchFigures& figures);

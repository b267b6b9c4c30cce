#pragma once

#include "bench/bench_settings.h"

// vqKillPID watching a process that ends by itself after about 500 ms: the
// time from that process's end to the terminator's end, by the driver's
// clock and by the system's exit times. Fills the terminator's peak working
// set. False when the benchmark could not be set up.
bool RunTerminatorBench(const BenchSettings& settings, BenchFigures& figures);

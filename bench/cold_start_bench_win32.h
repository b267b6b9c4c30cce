#pragma once

#include "bench/bench_settings.h"

// The client's first reply after a cold start, for servers that need 0 to
// 1000 ms before they create their pipe: its time to the reply, less the
// server's delay, beside the bound that the client's pause schedule gives.
// False when the benchmark could not be set up.
bool RunColdStartBench(const BenchSettings& settings, const BenchFigures& figures);

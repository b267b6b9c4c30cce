#pragma once

#include "bench/bench_settings.h"

// The server kit's cost per call: the reference server (on the kit) and a
// minimal server written by hand, both warm, each called in turn by the
// driver as the client calls, in pairs. False when either server did not
// answer.
bool RunServerBench(const BenchSettings& settings);

// vqServerCheck's full check of the reference server (its default options),
// timed from CreateProcessW to its end, its report thrown away. False when
// a check did not pass.
bool RunCheckerBench(const BenchSettings& settings);

#pragma once

#include <string>
#include <vector>

#include "reference/run/load_arguments.h"
#include "reference/run/load_run.h"

// What vq_run --load prints once the run is over, one line an item: what
// was run, each call's whole exit code (unsigned and signed) and time, a
// count per exit code with its meaning, the time per call (median, 95th and
// 99th percentile, slowest) of the calls that ended by themselves, and
// whether every call ended with a non-negative exit code.
std::vector<std::string> LoadReport(const LoadSettings& settings, const std::u16string& program,
                                    const LoadResult& result);

// vq_run's exit code for the run: kRunDone when every call ended with a
// non-negative exit code, kLoadNotEveryCall when not, kRunTimedOut when the
// run's time-out ended it, kRunNotFound or kRunCannotStart when a client
// could not be started.
int LoadExitCode(const LoadResult& result);

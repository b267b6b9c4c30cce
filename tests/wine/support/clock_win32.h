#pragma once

// One clock for the Windows-side tests and the benchmark driver:
// QueryPerformanceCounter, which reads alike in every process of the machine,
// so that readings the programs under test leave behind compare with it.

// Milliseconds on the performance counter, from an arbitrary start.
double NowMs();

// A reading of QueryPerformanceCounter, taken by any process, in the same
// milliseconds as NowMs; a difference of readings gives a duration.
double CounterToMs(long long counter);

/*
 * Turns performance counter ticks into milliseconds as doubles; the counter's frequency is queried
 * once, at the first conversion, and kept for all later ones.
 */
#include "tests/wine/support/clock_win32.h"

#include <windows.h>

namespace {

double CounterFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(frequency.QuadPart);
}

}  // namespace

double CounterToMs(long long counter) {
  static const double frequency = CounterFrequency();
  return static_cast<double>(counter) * 1000.0 / frequency;
}

double NowMs() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return CounterToMs(now.QuadPart);
}

#include "checker/win32/checker_calls_win32.h"

namespace {
// constexpr: a compile-time error, not a silent constructor run at start-up,
// if an entry ever needed code to fill it.
constexpr CheckerCalls kRealCheckerCalls{};
}  // namespace

CheckerCalls checker_win32 = kRealCheckerCalls;

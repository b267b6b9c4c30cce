#include "reference/run/load_calls_win32.h"

namespace {
// constexpr: the table holds the real functions before any code runs.
constexpr LoadCalls kRealCalls{};
}  // namespace

LoadCalls load_win32 = kRealCalls;

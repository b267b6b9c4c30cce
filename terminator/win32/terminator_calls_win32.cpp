#include "terminator/win32/terminator_calls_win32.h"

namespace {
// constexpr: the table holds the real functions before any code runs.
constexpr TerminatorCalls kRealCalls{};
}  // namespace

TerminatorCalls terminator_win32 = kRealCalls;

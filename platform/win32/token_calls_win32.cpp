#include "platform/win32/token_calls_win32.h"

namespace {
// constexpr: the table holds the real functions before any code runs.
constexpr TokenCalls kRealCalls{};
}  // namespace

TokenCalls token_win32 = kRealCalls;

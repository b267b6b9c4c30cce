#include "selftest/win32/self_test_calls_win32.h"

namespace {
// constexpr: the table holds the real functions before any code runs.
constexpr SelfTestCalls kRealCalls{};
}  // namespace

SelfTestCalls selftest_win32 = kRealCalls;

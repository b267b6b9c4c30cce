#include "client/win32/client_calls_win32.h"

namespace {
// constexpr: the table holds the real functions before any code runs.
constexpr ClientCalls kRealCalls{};
}  // namespace

ClientCalls client_win32 = kRealCalls;

#include "platform/win32/win32_calls.h"

namespace {
// constexpr: a compile-time error, not a silent constructor run at start-up,
// if an entry ever needed code to fill it.
constexpr Win32Calls kRealCalls{};
}  // namespace

Win32Calls win32 = kRealCalls;

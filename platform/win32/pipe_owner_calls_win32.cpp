#include "platform/win32/pipe_owner_calls_win32.h"

namespace {
// constexpr: a compile-time error, not a silent constructor run at start-up,
// if an entry ever needed code to fill it.
constexpr PipeOwnerCalls kRealPipeOwnerCalls{};
}  // namespace

PipeOwnerCalls pipe_owner_win32 = kRealPipeOwnerCalls;

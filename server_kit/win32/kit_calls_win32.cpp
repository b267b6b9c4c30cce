#include "server_kit/win32/kit_calls_win32.h"

namespace vq {

namespace {
// constexpr: a compile-time error, not a silent constructor run at start-up,
// if an entry ever needed code to fill it.
constexpr KitCalls kRealKitCalls{};
}  // namespace

KitCalls kit_win32 = kRealKitCalls;

}  // namespace vq

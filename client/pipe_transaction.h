#pragma once

#include <cstdint>

#include "client/client_platform.h"
#include "client/run_outcome.h"
#include "options/option_store.h"
#include "support/named_mutex.h"

inline constexpr uint32_t kPipeCallTimeoutMs = 1000;
inline constexpr uint32_t kBusyPipeWaitMs = 10000;
inline constexpr int kCallsAfterServerStart = 20;
// Pauses after the failed calls that follow a server start: 16 ms, doubled
// after each pause of 500 ms or less: 16, 32, ..., 512, then 512 (8176 ms over
// the 20 calls).
inline constexpr uint32_t kFirstPauseMs = 16;
inline constexpr uint32_t kLongestDoubledPauseMs = 500;

// Takes the server-start guard (unlimited wait) and, while holding it,
// StartServer. Gives StartServer's outcome (1, or -10 with the system's code
// of a refused creation), or -1 with the guard's failure code, starting
// nothing, when the guard was not taken (the transaction reports both
// failures alike, as -10). Released on every path.
RunOutcome StartServerLocked(CNamedMutex& start_guard, const OptionStore& options, ClientPlatform& platform);

// The client's one exchange with the server on the pipe of the session that
// options name, starting the server when the pipe is missing. The result is
// the server's reply as a number (reply_came set), or the client's own
// failure: -7 no usable session value, -8 request text too long, -9 the call
// failed (busy after the wait, any failure after a server start, or no pipe
// after all 20 calls), -10 the server could not be started, -1 the first call
// failed for another reason (or memory ran out). system_error is the code
// that the failing call left, 0 when none did.
RunOutcome RunPipeTransaction(const OptionStore& options, ClientPlatform& platform);

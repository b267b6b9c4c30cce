#pragma once

#include <cstdint>

#include "client/client_platform.h"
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

// What the diagnostic of a run needs beyond the result.
struct PipeTransactionReport {
  uint32_t system_error = 0;  // the code the failing call left; 0 when none
  bool reply_came = false;    // the result is the server's reply, not the client's own
};

// Takes the server-start guard (unlimited wait) and, while holding it,
// StartServer. Returns StartServer's result (1, or -10), or -1 without
// starting anything when the guard was not taken (the transaction reports
// both failures alike, as -10). Released on every path.
int32_t StartServerLocked(CNamedMutex& start_guard, const OptionStore& options, ClientPlatform& platform,
                          uint32_t* system_error = nullptr);

// The client's one exchange with the server on the pipe of the session that
// options name, starting
// the server when the pipe is missing. Returns the server's reply as a number,
// or the client's own failure: -7 no usable session value, -8 request text too
// long, -9 the call failed (busy after the wait, any failure after a server
// start, or no pipe after all 20 calls), -10 the server could not be started,
// -1 the first call failed for another reason (or memory ran out). Appends the
// rendering of each own failure -7..-10 and of a negative reply to the run's
// diagnostic text.
int32_t RunPipeTransaction(const OptionStore& options, ClientPlatform& platform,
                           PipeTransactionReport& report);
int32_t RunPipeTransaction(const OptionStore& options, ClientPlatform& platform);

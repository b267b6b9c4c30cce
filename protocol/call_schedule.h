#pragma once

#include <cstdint>

// When the client calls the session's pipe: every call waits this long for a
// free instance; a busy pipe is waited for once; after a server start it
// calls again with pauses that double from the first up to the longest.
struct CallSchedule {
  uint32_t call_timeout_ms;
  uint32_t busy_wait_ms;
  int calls_after_start;
  uint32_t first_pause_ms;
  // A pause of this or less is doubled for the next one.
  uint32_t longest_doubled_pause_ms;

  // The pause after pause_ms.
  constexpr uint32_t NextPause(uint32_t pause_ms) const {
    return pause_ms <= longest_doubled_pause_ms ? pause_ms * 2 : pause_ms;
  }
  // The pauses after all calls_after_start calls, added up.
  constexpr uint32_t TotalPausesMs() const {
    uint32_t total = 0;
    uint32_t pause = first_pause_ms;
    for (int call = 0; call < calls_after_start; ++call) {
      total += pause;
      pause = NextPause(pause);
    }
    return total;
  }
};

// 1000 ms per call, 10000 ms for a busy pipe, and 20 calls after a start with
// pauses of 16, 32, ..., 512, then 512 ms (8176 ms in all).
inline constexpr CallSchedule kCallSchedule{1000, 10000, 20, 16, 500};
static_assert(kCallSchedule.TotalPausesMs() == 8176);

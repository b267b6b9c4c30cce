#pragma once

#include <cstdint>
#include <memory>

// A wait without a time-out (INFINITE; the client's mutex holds it to windows.h).
inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// How a wait on a mutex ended (WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT,
// WAIT_FAILED). After kAbandoned the waiting thread owns the mutex.
enum class WaitOutcome { kSignaled, kAbandoned, kTimeout, kFailed };

struct MutexWaitResult {
  WaitOutcome outcome = WaitOutcome::kFailed;
  // The system's error code of a wait that failed or timed out (a time-out
  // leaves no code of its own, so one that says so); 0 after one that
  // signaled or was abandoned.
  uint32_t error = 0;
};

// One open named mutex of the system; closed when destroyed.
class SystemMutex {
 public:
  virtual ~SystemMutex() = default;
  virtual MutexWaitResult Wait(uint32_t timeout_ms) = 0;
  // Gives back ownership; false when the system refuses.
  virtual bool Release() = 0;
};

struct MutexOpenResult {
  std::unique_ptr<SystemMutex> mutex;  // null when the system refused
  uint32_t error = 0;                  // the system's error code then
};

class MutexFactory {
 public:
  virtual ~MutexFactory() = default;
  // Creates or opens the mutex of that name (an empty name is passed as an
  // empty text, never null), not owned, with an inheritable handle. A null
  // mutex and the system's code when the system refuses.
  virtual MutexOpenResult CreateNamedMutex(const char16_t* name) = 0;
};

#pragma once

#include <cstdint>
#include <memory>

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// How a wait on a mutex ended (WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT,
// WAIT_FAILED). After kAbandoned the waiting thread owns the mutex.
enum class WaitOutcome { kSignaled, kAbandoned, kTimeout, kFailed };

// One open named mutex of the system; closed when destroyed.
class SystemMutex {
 public:
  virtual ~SystemMutex() = default;
  virtual WaitOutcome Wait(uint32_t timeout_ms) = 0;
  // Gives back ownership; false when the system refuses.
  virtual bool Release() = 0;
};

class MutexFactory {
 public:
  virtual ~MutexFactory() = default;
  // Creates or opens the mutex of that name (an empty name is passed as an
  // empty text, never null), not owned, with an inheritable handle. Returns
  // nullptr when the system refuses.
  virtual std::unique_ptr<SystemMutex> CreateNamedMutex(const char16_t* name) = 0;
  // The system's error code that the latest failed call of this thread left
  // (GetLastError), read at once after a creation or a wait that failed. A
  // timed-out wait leaves one that says so.
  virtual uint32_t LastSystemError() const = 0;
};

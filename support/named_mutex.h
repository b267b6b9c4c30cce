#pragma once

#include <cstdint>
#include <memory>

#include "support/system_mutex.h"
#include "support/vq_string.h"

class CNamedMutexImpl;

// A named mutex shared between processes, created (or opened) at
// construction and closed at destruction, after giving back any ownership.
class CNamedMutex {
 public:
  CNamedMutex(const vq_string& name, MutexFactory& factory);
  ~CNamedMutex();
  CNamedMutex(const CNamedMutex&) = delete;
  CNamedMutex& operator=(const CNamedMutex&) = delete;

  // Gives back any ownership this object holds, then waits up to timeout_ms.
  // A wait that ends signaled or abandoned (the previous owner died holding
  // it; this thread owns it now) counts as locked. Returns false at once when
  // the mutex could not be created, and false on a time-out or failed wait.
  bool Lock(uint32_t timeout_ms);
  // Gives back ownership won by Lock. Returns false, changing nothing, when
  // this object does not own the mutex or the system refuses.
  bool Unlock();
  // Why the latest Lock failed, as the system's error code: the refused
  // creation's or the failed or timed-out wait's. 0 after a Lock that
  // succeeded, and when no system call failed (the mutex could not be set up
  // for want of memory).
  uint32_t FailureError() const;

 private:
  std::unique_ptr<CNamedMutexImpl> impl_;
};

// Holds a CNamedMutex locked for one scope.
class CMutexLock {
 public:
  CMutexLock(CNamedMutex& mutex, uint32_t timeout_ms);
  ~CMutexLock();
  CMutexLock(const CMutexLock&) = delete;
  CMutexLock& operator=(const CMutexLock&) = delete;

  bool IsLocked() const { return locked_; }

 private:
  CNamedMutex& mutex_;
  bool locked_ = false;
};

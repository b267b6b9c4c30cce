#include "support/named_mutex.h"

#include <new>
#include <utility>

// Holds the system mutex and the ownership this object won on it.
class CNamedMutexImpl {
 public:
  CNamedMutexImpl(const vq_string& name, MutexFactory& factory) : name_(name) {
    // A name lost for want of memory would open a different mutex (the empty
    // name makes a new unnamed one each time), which serializes nothing: better
    // to have no mutex, so that every Lock fails and the callers skip their work.
    if (name_.is_empty() && !name.is_empty()) return;
    MutexOpenResult opened = factory.CreateNamedMutex(name_.get());
    mutex_ = std::move(opened.mutex);
    if (mutex_ == nullptr) creation_error_ = opened.error;
  }

  ~CNamedMutexImpl() {
    Unlock();
    mutex_.reset();
    name_.clear();
  }

  CNamedMutexImpl(const CNamedMutexImpl&) = delete;
  CNamedMutexImpl& operator=(const CNamedMutexImpl&) = delete;

  bool Lock(uint32_t timeout_ms) {
    Unlock();
    if (mutex_ == nullptr) {
      failure_error_ = creation_error_;
      return false;
    }
    failure_error_ = 0;
    // Ownership the system would not take back is still held once; waiting
    // again would own the mutex twice, and one Unlock would no longer free it.
    if (locked_) return true;
    const MutexWaitResult wait = mutex_->Wait(timeout_ms);
    // After an abandoned wait this thread owns the mutex just as after a
    // signaled one, and must give it back like any other ownership.
    locked_ = wait.outcome == WaitOutcome::kSignaled || wait.outcome == WaitOutcome::kAbandoned;
    if (!locked_) failure_error_ = wait.error;
    return locked_;
  }

  uint32_t FailureError() const { return failure_error_; }

  bool Unlock() {
    if (mutex_ == nullptr || !locked_) return false;
    if (!mutex_->Release()) return false;
    locked_ = false;
    return true;
  }

 private:
  vq_string name_;
  std::unique_ptr<SystemMutex> mutex_;
  bool locked_ = false;
  uint32_t creation_error_ = 0;  // what the system said when it refused the mutex
  uint32_t failure_error_ = 0;   // why the latest Lock failed
};

CNamedMutex::CNamedMutex(const vq_string& name, MutexFactory& factory)
    : impl_(new (std::nothrow) CNamedMutexImpl(name, factory)) {}

CNamedMutex::~CNamedMutex() = default;

bool CNamedMutex::Lock(uint32_t timeout_ms) { return impl_ != nullptr && impl_->Lock(timeout_ms); }

bool CNamedMutex::Unlock() { return impl_ != nullptr && impl_->Unlock(); }

uint32_t CNamedMutex::FailureError() const { return impl_ != nullptr ? impl_->FailureError() : 0; }

CMutexLock::CMutexLock(CNamedMutex& mutex, uint32_t timeout_ms) : mutex_(mutex) {
  locked_ = mutex_.Lock(timeout_ms);
}

CMutexLock::~CMutexLock() {
  if (locked_) mutex_.Unlock();
}

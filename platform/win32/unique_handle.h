#pragma once

#include <windows.h>

#include <utility>

#include "platform/win32/win32_calls.h"

// Owns one kernel handle and closes it once. The invalid value differs between
// the calls that create handles: nullptr for CreateMutexW, OpenProcess and
// CreateProcessW, INVALID_HANDLE_VALUE for CreateFileW; both count as empty.
// Closing keeps GetLastError() intact, so a failure can still be described
// after cleanup.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(IsValid(handle) ? handle : nullptr) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  void Reset() {
    if (handle_ != nullptr) {
      const DWORD saved_error = win32.GetLastError();
      win32.CloseHandle(handle_);
      win32.SetLastError(saved_error);
      handle_ = nullptr;
    }
  }

 private:
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  HANDLE handle_ = nullptr;
};

// Both handles that CreateProcessW returns, owned together.
struct UniqueProcessInformation {
  UniqueHandle process;
  UniqueHandle thread;
  DWORD process_id = 0;
};

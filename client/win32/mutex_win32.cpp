#include "client/win32/client_platform_win32.h"

#include <windows.h>

#include <new>
#include <utility>

#include "client/win32/client_calls_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

static_assert(kInfinite == INFINITE, "a wait without a time-out keeps Windows' number");

namespace {

class Win32SystemMutex final : public SystemMutex {
 public:
  explicit Win32SystemMutex(UniqueHandle handle) : handle_(std::move(handle)) {}

  MutexWaitResult Wait(uint32_t timeout_ms) override {
    switch (win32.WaitForSingleObject(handle_.Get(), timeout_ms)) {
      case WAIT_OBJECT_0:
        return {WaitOutcome::kSignaled, ERROR_SUCCESS};
      case WAIT_ABANDONED:
        return {WaitOutcome::kAbandoned, ERROR_SUCCESS};
      case WAIT_TIMEOUT:
        // A time-out leaves no error code of its own; this one describes it.
        return {WaitOutcome::kTimeout, ERROR_TIMEOUT};
      default:
        return {WaitOutcome::kFailed, win32.GetLastError()};
    }
  }

  bool Release() override { return win32.ReleaseMutex(handle_.Get()) != FALSE; }

 private:
  UniqueHandle handle_;
};

}  // namespace

MutexOpenResult Win32ClientPlatform::CreateNamedMutex(const char16_t* name) {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof(attributes);
  attributes.lpSecurityDescriptor = nullptr;
  attributes.bInheritHandle = TRUE;
  // The name always reaches the system as a text, an empty one included.
  UniqueHandle handle(client_win32.CreateMutexW(&attributes, FALSE, AsWide(name != nullptr ? name : u"")));
  if (!handle) return {nullptr, win32.GetLastError()};
  // Without memory for the wrapper the handle is closed here, as if the system
  // had refused, and the error code says why.
  std::unique_ptr<SystemMutex> mutex(new (std::nothrow) Win32SystemMutex(std::move(handle)));
  if (mutex == nullptr) return {nullptr, ERROR_NOT_ENOUGH_MEMORY};
  return {std::move(mutex), ERROR_SUCCESS};
}

#include "terminator/win32/terminator_platform_win32.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "terminator/win32/terminator_calls_win32.h"

// The access values are handed to OpenProcess unconverted, so a number that differed would
// silently ask for another right; these checks stop the build instead.
static_assert(kProcessTerminateAccess == PROCESS_TERMINATE, "access rights keep Windows' numbers");
static_assert(kSynchronizeAccess == SYNCHRONIZE, "access rights keep Windows' numbers");
static_assert(kQueryLimitedInformationAccess == PROCESS_QUERY_LIMITED_INFORMATION,
              "access rights keep Windows' numbers");
static_assert(kOpenErrorAccessDenied == ERROR_ACCESS_DENIED, "error codes keep Windows' numbers");

namespace {

// A process handle from OpenProcess, closed when the watch lets go of it.
class Win32WatchedProcess : public WatchedProcess {
 public:
  explicit Win32WatchedProcess(UniqueHandle handle) : handle_(std::move(handle)) {}

  ProcessWaitOutcome Wait(uint32_t milliseconds) override {
    switch (win32.WaitForSingleObject(handle_.Get(), milliseconds)) {
      case WAIT_OBJECT_0:
        return ProcessWaitOutcome::kEnded;
      case WAIT_TIMEOUT:
        return ProcessWaitOutcome::kTimedOut;
      // Covers WAIT_FAILED, for example on a handle opened without SYNCHRONIZE. The outcome
      // carries no error code.
      default:
        return ProcessWaitOutcome::kFailed;
    }
  }

  TerminateResult Terminate(uint32_t exit_code) override {
    TerminateResult result;
    result.succeeded = win32.TerminateProcess(handle_.Get(), exit_code) != FALSE;
    // Read straight after the failed call, before another system call can replace the thread's
    // last error.
    if (!result.succeeded) result.error = win32.GetLastError();
    return result;
  }

  // 0 without PROCESS_QUERY_LIMITED_INFORMATION (or PROCESS_QUERY_INFORMATION).
  uint32_t ProcessId() override { return terminator_win32.GetProcessId(handle_.Get()); }

 private:
  UniqueHandle handle_;
};

}  // namespace

OpenResult Win32TerminatorPlatform::Open(uint32_t process_id, uint32_t access) {
  OpenResult result;
  // FALSE keeps child processes from inheriting the handle.
  UniqueHandle handle(win32.OpenProcess(access, FALSE, process_id));
  if (!handle) {
    result.error = win32.GetLastError();
    return result;
  }
  result.process = std::make_unique<Win32WatchedProcess>(std::move(handle));
  return result;
}

void Win32TerminatorPlatform::Sleep(uint32_t milliseconds) { win32.Sleep(milliseconds); }

void Win32TerminatorPlatform::DebugOutput(const char16_t* text) { win32.OutputDebugStringW(AsWide(text)); }

bool Win32TerminatorPlatform::Lookup(uint32_t code, std::u16string& message) const {
  return messages_.Lookup(code, message);
}

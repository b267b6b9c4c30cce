#include "checker/win32/pipe_watch_win32.h"

#include <utility>

#include "platform/win32/win32_calls.h"

namespace {
// A look waits this long for a busy pipe's instance to become free; a
// missing pipe is told at once.
constexpr DWORD kLookMs = 1;
}  // namespace

PipeWatch::PipeWatch(std::wstring pipe_name) : pipe_name_(std::move(pipe_name)) {
  thread_ = std::thread([this] { Watch(); });
}

int PipeWatch::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return missing_;
}

void PipeWatch::Watch() {
  while (!stop_) {
    if (!win32.WaitNamedPipeW(pipe_name_.c_str(), kLookMs) && win32.GetLastError() == ERROR_FILE_NOT_FOUND) {
      ++missing_;
    }
    ++looks_;
  }
}

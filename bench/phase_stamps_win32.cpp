// The benchmark build's phase hooks (client/win32/phase_hooks_win32.h): the
// first reading of QueryPerformanceCounter at each point, written beside the
// program as the last process-wide object goes. The shipped programs have
// none of this.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "bench/phase_points.h"
#include "client/client_platform.h"
#include "client/win32/phase_hooks_win32.h"
#include "platform/win32/unique_handle.h"

namespace {

// Constant-initialised: there from the first instruction, before any
// constructor of the program runs.
long long readings[kPhasePointCount];

// The readings as one line of text, written beside the executable; nothing
// is reported when that fails (the driver then counts the run as failed).
void WriteReadings() {
  wchar_t path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  std::wstring file(path, length);
  file.resize(file.find_last_of(L"\\/") + 1);
  file += kPhaseStampsFileName;
  std::string line;
  for (const long long reading : readings) line += std::to_string(reading) + ' ';
  line += "\r\n";
  UniqueHandle out(
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (out) WriteFile(out.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

class StampingMutex final : public SystemMutex {
 public:
  explicit StampingMutex(std::unique_ptr<SystemMutex> real) : real_(std::move(real)) {}
  ~StampingMutex() override {
    StampPhase(PhasePoint::kRunGuardCloseBegins);
    real_.reset();
    StampPhase(PhasePoint::kRunGuardClosed);
  }
  StampingMutex(const StampingMutex&) = delete;
  StampingMutex& operator=(const StampingMutex&) = delete;

  MutexWaitResult Wait(uint32_t timeout_ms) override {
    const MutexWaitResult wait = real_->Wait(timeout_ms);
    StampPhase(PhasePoint::kRunGuardTaken);
    return wait;
  }
  bool Release() override {
    StampPhase(PhasePoint::kRunGuardReleaseBegins);
    const bool released = real_->Release();
    StampPhase(PhasePoint::kRunGuardReleased);
    return released;
  }

 private:
  std::unique_ptr<SystemMutex> real_;
};

// Passes every call on to the real platform, stamping the run guard's
// creation, wait, release and close, the message buffers' pages and the first
// pipe call on the way.
class StampingClientPlatform final : public ClientPlatform {
 public:
  explicit StampingClientPlatform(ClientPlatform& real) : real_(real) {}

  MutexOpenResult CreateNamedMutex(const char16_t* name) override;
  std::u16string ModuleFileName() const override { return real_.ModuleFileName(); }
  bool Lookup(uint32_t code, std::u16string& message) const override { return real_.Lookup(code, message); }
  PipeCallResult CallPipe(const char16_t* pipe_name, const void* request, uint32_t request_bytes, void* reply,
                          uint32_t reply_bytes, uint32_t timeout_ms, PipeOwnerCheck& owner_check) override;
  void WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) override {
    real_.WaitForPipe(pipe_name, timeout_ms);
  }
  void Sleep(uint32_t milliseconds) override { real_.Sleep(milliseconds); }
  ProcessStartResult StartProcess(const std::u16string& application_path, const std::u16string& command_line,
                                  const std::u16string& current_directory, uint32_t creation_flags) override {
    return real_.StartProcess(application_path, command_line, current_directory, creation_flags);
  }
  void DebugOutput(const char16_t* text) override { real_.DebugOutput(text); }
  void* AllocatePages(std::size_t bytes) override;
  void FreePages(void* pages) override;

 private:
  ClientPlatform& real_;
  int page_requests_ = 0;
  int page_returns_ = 0;
};

MutexOpenResult StampingClientPlatform::CreateNamedMutex(const char16_t* name) {
  StampPhase(PhasePoint::kRunGuardCreateBegins);
  MutexOpenResult opened = real_.CreateNamedMutex(name);
  StampPhase(PhasePoint::kRunGuardCreated);
  if (opened.mutex) opened.mutex = std::make_unique<StampingMutex>(std::move(opened.mutex));
  return opened;
}

PipeCallResult StampingClientPlatform::CallPipe(const char16_t* pipe_name, const void* request,
                                                uint32_t request_bytes, void* reply, uint32_t reply_bytes,
                                                uint32_t timeout_ms, PipeOwnerCheck& owner_check) {
  StampPhase(PhasePoint::kPipeCallBegins);
  const PipeCallResult result =
      real_.CallPipe(pipe_name, request, request_bytes, reply, reply_bytes, timeout_ms, owner_check);
  StampPhase(PhasePoint::kPipeCallEnded);
  return result;
}

void* StampingClientPlatform::AllocatePages(std::size_t bytes) {
  StampPhase(PhasePoint::kBuffersAskedFor);
  void* pages = real_.AllocatePages(bytes);
  // The request's and the reply's: the second ends the phase.
  if (++page_requests_ == 2) StampPhase(PhasePoint::kBuffersObtained);
  return pages;
}

void StampingClientPlatform::FreePages(void* pages) {
  StampPhase(PhasePoint::kBuffersFreeBegins);
  real_.FreePages(pages);
  if (++page_returns_ == 2) StampPhase(PhasePoint::kBuffersFreed);
}

}  // namespace

void StampPhase(PhasePoint point) {
  long long& reading = readings[static_cast<std::size_t>(point)];
  if (reading != 0) return;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  reading = now.QuadPart;
  // The last process-wide object is going: nothing of the run is left to stamp.
  if (point == PhasePoint::kLastStatic) WriteReadings();
}

ClientPlatform& PlatformForRun(ClientPlatform& real) {
  static StampingClientPlatform stamping(real);
  return stamping;
}

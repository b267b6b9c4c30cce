#include "bench/phase_stamps_win32.h"

#include <windows.h>

#include <string>
#include <utility>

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

  WaitOutcome Wait(uint32_t timeout_ms) override {
    const WaitOutcome outcome = real_->Wait(timeout_ms);
    StampPhase(PhasePoint::kRunGuardTaken);
    return outcome;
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

}  // namespace

void StampPhase(PhasePoint point) {
  long long& reading = readings[static_cast<std::size_t>(point)];
  if (reading != 0) return;
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  reading = now.QuadPart;
}

PhaseStampScope::PhaseStampScope(PhasePoint on_construction, PhasePoint on_destruction)
    : on_destruction_(on_destruction) {
  StampPhase(on_construction);
}

PhaseStampScope::~PhaseStampScope() {
  StampPhase(on_destruction_);
  if (on_destruction_ == PhasePoint::kLastStatic) WriteReadings();
}

std::unique_ptr<SystemMutex> StampingClientPlatform::CreateNamedMutex(const char16_t* name) {
  StampPhase(PhasePoint::kRunGuardCreateBegins);
  std::unique_ptr<SystemMutex> real = real_.CreateNamedMutex(name);
  StampPhase(PhasePoint::kRunGuardCreated);
  if (!real) return nullptr;
  return std::make_unique<StampingMutex>(std::move(real));
}

PipeCallResult StampingClientPlatform::CallPipe(const char16_t* pipe_name, const void* request,
                                                uint32_t request_bytes, void* reply, uint32_t reply_bytes,
                                                uint32_t timeout_ms) {
  StampPhase(PhasePoint::kPipeCallBegins);
  const PipeCallResult result =
      real_.CallPipe(pipe_name, request, request_bytes, reply, reply_bytes, timeout_ms);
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

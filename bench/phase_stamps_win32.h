#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/phase_points.h"
#include "client/client_platform.h"

// Only in the benchmark build of the client: its entry stamps the points of
// bench/phase_points.h with these, and runs the client over a platform that
// stamps the points inside the run. The shipped programs have none of this.

// Keeps QueryPerformanceCounter for point, the first time the run passes it.
void StampPhase(PhasePoint point);

// Stamps one point when it is constructed and another when it is destroyed.
// The outermost one (ending at PhasePoint::kLastStatic) writes the readings
// into the file beside the executable as it goes.
class PhaseStampScope {
 public:
  PhaseStampScope(PhasePoint on_construction, PhasePoint on_destruction);
  ~PhaseStampScope();
  PhaseStampScope(const PhaseStampScope&) = delete;
  PhaseStampScope& operator=(const PhaseStampScope&) = delete;

 private:
  PhasePoint on_destruction_;
};

// Passes every call on to the real platform, stamping the run guard's
// creation, wait, release and close, the message buffers' pages and the first
// pipe call on the way.
class StampingClientPlatform final : public ClientPlatform {
 public:
  explicit StampingClientPlatform(ClientPlatform& real) : real_(real) {}

  std::unique_ptr<SystemMutex> CreateNamedMutex(const char16_t* name) override;
  uint32_t LastSystemError() const override { return real_.LastSystemError(); }
  std::u16string ModuleFileName() const override { return real_.ModuleFileName(); }
  bool Lookup(uint32_t code, std::u16string& message) const override { return real_.Lookup(code, message); }
  PipeCallResult CallPipe(const char16_t* pipe_name, const void* request, uint32_t request_bytes, void* reply,
                          uint32_t reply_bytes, uint32_t timeout_ms) override;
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

#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/unique_handle.h"
#include "reference/run/load_platform.h"

// The exit code given to a client that is ended at a time-out, and to what
// is left in the job when the run ends.
inline constexpr UINT kLoadEndedExitCode = 0xE1D0E1D0;

// The system's side of the load run. Every client is created suspended,
// without inheriting a handle, and put into one job before it runs: the job
// kills its processes when it is closed, so that the clients and whatever
// they start (a vqPipeServer.exe among them) end with the run at the
// latest, and lets none of them wait on an error box. A client's end is
// seen by a wait of the thread pool, which stamps the time and posts the
// call to a completion port that WaitForEnd reads; so any number of clients
// are waited for at once, each end timed when it happens. Every call goes
// through load_win32.
class Win32LoadPlatform : public LoadPlatform {
 public:
  Win32LoadPlatform() = default;
  ~Win32LoadPlatform() override;
  Win32LoadPlatform(const Win32LoadPlatform&) = delete;
  Win32LoadPlatform& operator=(const Win32LoadPlatform&) = delete;

  // Makes the job and the completion port. False, with the system's error,
  // when either cannot be made.
  bool Open(uint32_t& system_error);

  CreateOutcome Create(uint32_t call, const std::u16string& program,
                       const std::u16string& command_line) override;
  void Release(uint32_t call) override;
  std::optional<ClientEnd> WaitForEnd(uint32_t timeout_ms) override;
  void End(uint32_t call) override;
  uint64_t NowUs() override;

 private:
  struct Client {
    uint32_t call = 0;
    HANDLE port = nullptr;
    UniqueProcessInformation process;
    HANDLE wait = nullptr;  // the thread pool's wait, once released
    std::atomic<int64_t> ended_ticks{0};
  };

  static void CALLBACK ClientEnded(PVOID context, BOOLEAN timed_out);
  // Ends the wait and waits for its callback, if it has begun, to return.
  static void Unregister(Client& client);
  uint64_t TicksToUs(int64_t ticks) const;

  UniqueHandle job_;
  UniqueHandle port_;
  int64_t frequency_ = 1;
  std::map<uint32_t, std::unique_ptr<Client>> clients_;
};

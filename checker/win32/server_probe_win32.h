#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "checker/exchange.h"
#include "checker/serving_judge.h"
#include "checker/start_judge.h"
#include "platform/win32/unique_handle.h"
#include "protocol/call_schedule.h"
#include "protocol/server_start.h"

// What the checker does to a server, each step bounded in time: start it as
// the client does, watch for its pipe on the client's schedule, and make one
// exchange on the pipe as a client would, with overlapped I/O so that a
// server that never answers cannot hold the checker up.

// Every process started here is put into one job that ends them all when the
// checker ends, whichever way it ends; Start also remembers it, so that
// EndAll can end those still running at once.
class StartedServers {
 public:
  StartedServers();
  ~StartedServers() { EndAll(); }
  StartedServers(const StartedServers&) = delete;
  StartedServers& operator=(const StartedServers&) = delete;

  struct StartResult {
    HANDLE process = nullptr;  // owned here; null when CreateProcessW failed
    DWORD process_id = 0;
    DWORD error = 0;  // the system's error code then
  };
  // Starts the server as planned: application path, command line, current
  // directory and creation flags, no inherited handles, the caller's
  // environment and a start-up record that is all zero but its size.
  StartResult Start(const ServerStart& start);
  void EndAll();

 private:
  UniqueHandle job_;
  std::vector<UniqueHandle> processes_;
};

// Looks for the pipe every few milliseconds from the server's start until
// the client's 20 calls after a start are over (8176 ms of pauses), and, to
// say how late it is, on up to extra_ms more; ends early when the server
// ends.
PipeWait WaitForPipe(const std::wstring& pipe_name, HANDLE process, DWORD extra_ms);

// When after a start the client makes its first call at or after ms (the
// calls come at 0, 16, 48, 112, ... ms); -1 when its last call comes
// before.
long long FirstClientCallAtOrAfter(ULONGLONG ms);

// Opens the pipe as a client and reads its type, buffers and instances.
PipeShape InspectPipe(const std::wstring& pipe_name);

// How long a client waits for a free instance: the client's call time-out,
// then once its wait for a busy pipe.
inline constexpr DWORD kClientBusyWaitMs = kCallSchedule.call_timeout_ms + kCallSchedule.busy_wait_ms;

struct ExchangeOptions {
  DWORD reply_wait_ms = 10000;
  // The reply is read this long after the request was written (a server
  // that disconnects right after writing then loses its reply).
  DWORD read_delay_ms = 0;
  // How long to wait for a free instance.
  DWORD busy_wait_ms = kClientBusyWaitMs;
  // Connect and hang up at once, without a request.
  bool hang_up = false;
  // The processes that the checker started: an instance served by any
  // other is not talked to. Null: not looked at.
  const std::set<uint32_t>* own_servers = nullptr;
  // Once connected, and before the request is written: set to the open
  // connection, for the caller to hold the instance while it does
  // something else; the request goes on when it returns.
  std::function<void()> connected;
};

// Sends message as one write on a new connection and reads one reply of at
// most 67062 bytes, as options say. With keep_open, the connection is handed
// over open after the reply instead of being closed.
Exchange ExchangeMessage(const std::wstring& pipe_name, const std::vector<unsigned char>& message,
                         const ExchangeOptions& options, UniqueHandle* keep_open = nullptr);

// UTF-8 of a wide text, for the console.
std::string Utf8(const std::wstring& text);
inline std::string Utf8(const std::u16string& text) { return Utf8Text(text); }

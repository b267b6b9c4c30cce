#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

// What the checker does to a server, each step bounded in time: start it as
// the client does, watch for its pipe on the client's schedule, and make one
// exchange on the pipe as a client would, with overlapped I/O so that a
// server that never answers cannot hold the checker up.

// Every process started here is put into one job that ends them all when the
// checker ends, whichever way it ends; Track also remembers it, so that
// EndAll can end those still running at once.
class StartedServers {
 public:
  StartedServers();
  ~StartedServers() { EndAll(); }
  StartedServers(const StartedServers&) = delete;
  StartedServers& operator=(const StartedServers&) = delete;

  struct StartResult {
    HANDLE process = nullptr;  // owned here; null when CreateProcessW failed
    DWORD error = 0;           // the system's error code then
  };
  // Starts folder + "vqPipeServer.exe" with the command line, current
  // directory and creation flags of the client.
  StartResult Start(const std::wstring& folder, const std::wstring& command_line);
  void EndAll();

 private:
  UniqueHandle job_;
  std::vector<UniqueHandle> processes_;
};

// The creation flags of the client's start of the server.
inline constexpr DWORD kClientCreationFlags =
    CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS;

struct PipeWait {
  bool appeared = false;
  bool within_schedule = false;  // within the client's 20 calls
  bool process_ended = false;
  DWORD exit_code = 0;
  ULONGLONG elapsed_ms = 0;
};

// Looks for the pipe as the client calls after a start: 20 looks with the
// client's pauses between them (16 ms doubling up to 512 ms, 8176 ms in all),
// then, to say how late it is, on up to extra_ms more.
PipeWait WaitForPipe(const std::wstring& pipe_name, HANDLE process, DWORD extra_ms);

struct PipeShape {
  bool opened = false;
  DWORD open_error = 0;
  bool info_read = false;  // GetNamedPipeInfo succeeded, so message_type and the sizes are the pipe's
  DWORD info_error = 0;
  bool message_type = false;
  DWORD out_buffer = 0;
  DWORD in_buffer = 0;
  DWORD max_instances = 0;
  bool message_read_mode = false;  // the client's PIPE_READMODE_MESSAGE was accepted
  DWORD read_mode_error = 0;
};

// Opens the pipe as a client and reads its type, buffers and instances.
PipeShape InspectPipe(const std::wstring& pipe_name);

enum class ExchangeEnd {
  kReplied,
  kNoPipe,          // the pipe does not exist (any more)
  kBusy,            // no instance became free in time
  kOpenFailed,      // the pipe refused the client
  kNotMessageMode,  // the client's PIPE_READMODE_MESSAGE failed
  kWriteFailed,
  kNoReply,       // nothing came within the reply wait
  kHungUp,        // the server closed or disconnected without a reply
  kReplyTooLong,  // more than 67062 bytes
};

struct Exchange {
  ExchangeEnd end = ExchangeEnd::kOpenFailed;
  DWORD error = 0;
  std::u16string reply;  // the reply's units; a terminating zero and what follows it left off
};

// Sends message as one write on a new connection and reads one reply of at
// most 67062 bytes, waiting read_delay_ms before the read (a server that
// disconnects right after writing then loses its reply) and at most
// reply_wait_ms for it.
Exchange ExchangeMessage(const std::wstring& pipe_name, const std::vector<unsigned char>& message,
                         DWORD read_delay_ms, DWORD reply_wait_ms);

// How the exchange ended, for a report line: "the reply \"42\"", "no reply
// within 10000 ms", ...
std::string DescribeExchange(const Exchange& exchange, DWORD reply_wait_ms);

// UTF-8 of a wide text, for the console.
std::string Utf8(const std::wstring& text);
std::string Utf8(const std::u16string& text);

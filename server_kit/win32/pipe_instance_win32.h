#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/win32/unique_handle.h"
#include "server_kit/server_events.h"
#include "server_kit/win32/session_server_win32.h"

namespace vq {

// The instances of the session's pipe while one Serve runs: each is served
// by a thread of its own, which waits for a client, serves it and makes the
// instance free for the next one, until the server closes. Serve decides
// when to end; the instances say when their clients are done.

// What the instances of one Serve share with it.
struct ServingState {
  RequestHandler* handler = nullptr;
  SessionServerSettings settings;
  // Set once the end is decided and no client is being served any more (or
  // the time to finish them has run out): an instance without a client
  // closes at once, one with a client closes after it.
  UniqueHandle closing;
  std::atomic<bool> closing_now{false};  // the same, read without a system call
  // Auto-reset: a client's service ended or an instance's thread ended, so
  // that Serve looks again at busy, running and last_client_end.
  UniqueHandle changed;
  std::atomic<int> busy{0};     // instances with a client now
  std::atomic<int> running{0};  // instance threads that have not ended
  std::atomic<ULONGLONG> last_client_end{0};
};

// One instance and what its thread needs.
struct PipeInstance {
  unsigned index = 0;  // as the events tell it
  UniqueHandle pipe;
  UniqueHandle io_event;
  ServingState* state = nullptr;
  // Guards pipe between its thread, which closes it when it ends, and
  // CancelInstanceIo from Serve's thread.
  std::mutex lock;
};

// Tells state's hook (the caller makes sure there is one) of event; an
// exception that leaves the hook is ignored.
void Report(const ServingState& state, const ServerEvent& event);

// The thread of one instance (parameter: its PipeInstance). Serves client
// after client until the server closes or the instance fails, then closes
// the instance at once, so that no client is accepted that nobody serves.
// Counts itself out of state->running when it ends.
DWORD WINAPI ServeInstance(void* parameter);

// Cancels the waits of the instance's thread on its client, when the
// instance is still open: its client then gets no more time.
void CancelInstanceIo(PipeInstance& instance);

}  // namespace vq

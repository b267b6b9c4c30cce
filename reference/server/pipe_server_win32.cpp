#include "reference/server/pipe_server_win32.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr DWORD kPipeOpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
constexpr DWORD kPipeMode =
    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
// How often the idle time is looked at.
constexpr DWORD kIdleCheckMs = 250;
// After the end has been decided, how long the instances get to finish the
// client each may still be serving (their own waits are bounded anyway).
constexpr DWORD kWorkerFinishMs = 20000;
// One wait covers all instance threads.
constexpr unsigned kMaxInstances = MAXIMUM_WAIT_OBJECTS;

struct ServerState {
  PipeRequestHandler* handler = nullptr;
  PipeServerSettings settings;
  UniqueHandle end_requested;  // set by a reply that ends the server
  UniqueHandle stop;           // set by the main thread: instances stop accepting clients
  std::atomic<int> busy{0};
  std::atomic<ULONGLONG> last_activity{0};
};

struct Instance {
  UniqueHandle pipe;
  UniqueHandle io_event;
  ServerState* state = nullptr;
};

struct Server {
  ServerState state;
  std::vector<Instance> instances;
  std::vector<UniqueHandle> threads;
};

HANDLE CreateInstance(const std::u16string& pipe_name, DWORD extra_open_mode, unsigned instances) {
  return CreateNamedPipeW(AsWide(pipe_name.c_str()), kPipeOpenMode | extra_open_mode, kPipeMode, instances,
                          kPipeMessageBytes, kPipeMessageBytes, 0, nullptr);
}

// Completes an overlapped operation that has just been started (started is
// what the starting call returned). True when it succeeded within timeout_ms;
// otherwise false with *error set, and a late operation is cancelled first.
bool FinishIo(const Instance& instance, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms, DWORD* bytes,
              DWORD* error) {
  *bytes = 0;
  *error = ERROR_SUCCESS;
  if (!started && GetLastError() != ERROR_IO_PENDING) {
    *error = GetLastError();
    return false;
  }
  if (WaitForSingleObject(instance.io_event.Get(), timeout_ms) != WAIT_OBJECT_0) {
    CancelIo(instance.pipe.Get());
    // Wait for the cancellation itself, so the buffer is free again.
    GetOverlappedResult(instance.pipe.Get(), &overlapped, bytes, TRUE);
    *error = WAIT_TIMEOUT;
    return false;
  }
  if (!GetOverlappedResult(instance.pipe.Get(), &overlapped, bytes, FALSE)) {
    *error = GetLastError();
    return false;
  }
  return true;
}

OVERLAPPED FreshOverlapped(const Instance& instance) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = instance.io_event.Get();
  ResetEvent(instance.io_event.Get());
  return overlapped;
}

bool ReadMessage(const Instance& instance, unsigned char* buffer, DWORD timeout_ms, DWORD* bytes,
                 DWORD* error) {
  OVERLAPPED overlapped = FreshOverlapped(instance);
  const BOOL started = ReadFile(instance.pipe.Get(), buffer, kPipeMessageBytes, nullptr, &overlapped);
  return FinishIo(instance, overlapped, started, timeout_ms, bytes, error);
}

enum class Connection { kClient, kStopped, kFailed };

Connection WaitForClient(const Instance& instance) {
  OVERLAPPED overlapped = FreshOverlapped(instance);
  for (;;) {
    if (ConnectNamedPipe(instance.pipe.Get(), &overlapped)) return Connection::kClient;
    const DWORD error = GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return Connection::kClient;
    if (error == ERROR_IO_PENDING) break;
    if (error != ERROR_NO_DATA) return Connection::kFailed;
    // A client that came and went before it was seen: make the instance free again.
    DisconnectNamedPipe(instance.pipe.Get());
    overlapped = FreshOverlapped(instance);
  }

  const HANDLE waits[] = {instance.io_event.Get(), instance.state->stop.Get()};
  DWORD bytes = 0;
  if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    CancelIo(instance.pipe.Get());
    // A client that connected in the meantime is still served.
    return GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, TRUE) ? Connection::kClient
                                                                               : Connection::kStopped;
  }
  return GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, FALSE) ? Connection::kClient
                                                                              : Connection::kFailed;
}

// Serves one connected client: its request, the reply, and the wait for the
// client to close. Returns true when the reply ends the server.
bool ServeClient(const Instance& instance, std::vector<unsigned char>& buffer) {
  const PipeServerSettings& settings = instance.state->settings;
  DWORD size = 0;
  DWORD error = ERROR_SUCCESS;
  PipeReply reply;
  if (ReadMessage(instance, buffer.data(), settings.request_read_ms, &size, &error)) {
    reply = instance.state->handler->Answer(buffer.data(), size);
  } else if (error == ERROR_MORE_DATA) {
    // Longer than any request may be: read it to its end, then say so.
    while (!ReadMessage(instance, buffer.data(), settings.request_read_ms, &size, &error) &&
           error == ERROR_MORE_DATA) {
    }
    if (error != ERROR_SUCCESS) return false;
    reply = instance.state->handler->Answer(nullptr, 0);
  } else {
    return false;  // no request came, or the client has gone: nobody to answer
  }

  OVERLAPPED overlapped = FreshOverlapped(instance);
  const DWORD reply_bytes = static_cast<DWORD>(reply.text.size() * sizeof(char16_t));
  const BOOL written = WriteFile(instance.pipe.Get(), reply.text.data(), reply_bytes, nullptr, &overlapped);
  if (!FinishIo(instance, overlapped, written, settings.reply_delivery_ms, &size, &error)) return false;

  // Disconnecting discards a reply that has not been read yet, so wait until
  // the client closes its end (the read then fails with a broken pipe).
  ReadMessage(instance, buffer.data(), settings.reply_delivery_ms, &size, &error);
  return reply.ends_server;
}

DWORD WINAPI ServeInstance(void* parameter) {
  Instance& instance = *static_cast<Instance*>(parameter);
  ServerState& state = *instance.state;
  std::vector<unsigned char> buffer(kPipeMessageBytes);
  for (;;) {
    const Connection connection = WaitForClient(instance);
    if (connection != Connection::kClient) return 0;
    ++state.busy;
    const bool ends_server = ServeClient(instance, buffer);
    DisconnectNamedPipe(instance.pipe.Get());
    state.last_activity = GetTickCount64();
    --state.busy;
    if (ends_server) SetEvent(state.end_requested.Get());
    if (WaitForSingleObject(state.stop.Get(), 0) == WAIT_OBJECT_0) return 0;
  }
}

// Waits until a reply ends the server, the idle time has passed or every
// instance has failed. Returns false in the last case: the server can serve
// no one any more, which is no normal end.
bool WaitForEnd(ServerState& state, const std::vector<UniqueHandle>& threads) {
  for (;;) {
    if (WaitForSingleObject(state.end_requested.Get(), kIdleCheckMs) == WAIT_OBJECT_0) return true;
    const bool idle = state.busy == 0 && GetTickCount64() - state.last_activity >= state.settings.idle_ms;
    if (idle) return true;
    bool any_running = false;
    for (const UniqueHandle& thread : threads) {
      if (WaitForSingleObject(thread.Get(), 0) == WAIT_TIMEOUT) any_running = true;
    }
    if (!any_running) return false;
  }
}

}  // namespace

bool ServeNamedPipe(const std::u16string& pipe_name, PipeRequestHandler& handler,
                    const PipeServerSettings& settings) {
  const unsigned count = settings.instances == 0 ? 1 : std::min(settings.instances, kMaxInstances);
  // Only the first instance may create the pipe: a second server of the
  // session, or anyone who created the name before us, makes this fail.
  UniqueHandle first(CreateInstance(pipe_name, FILE_FLAG_FIRST_PIPE_INSTANCE, count));
  if (!first) return false;

  // Kept on the heap: should an instance thread outlive the final wait, it
  // must not find its state gone while the process ends.
  auto server = std::make_unique<Server>();
  ServerState& state = server->state;
  state.handler = &handler;
  state.settings = settings;
  state.end_requested = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  state.stop = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  state.last_activity = GetTickCount64();
  if (!state.end_requested || !state.stop) return false;

  server->instances.resize(count);
  server->instances[0].pipe = std::move(first);
  for (unsigned i = 1; i < count; ++i) {
    server->instances[i].pipe = UniqueHandle(CreateInstance(pipe_name, 0, count));
  }
  for (Instance& instance : server->instances) {
    if (!instance.pipe) continue;
    instance.io_event = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    instance.state = &state;
    if (!instance.io_event) continue;
    UniqueHandle thread(CreateThread(nullptr, 0, &ServeInstance, &instance, 0, nullptr));
    if (thread) server->threads.push_back(std::move(thread));
  }
  if (server->threads.empty()) return false;

  const bool ended_normally = WaitForEnd(state, server->threads);
  SetEvent(state.stop.Get());
  // The instances finish the clients they are serving; their waits are
  // bounded, and this one is too.
  std::vector<HANDLE> handles;
  for (const UniqueHandle& thread : server->threads) handles.push_back(thread.Get());
  if (WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), TRUE, kWorkerFinishMs) !=
      WAIT_OBJECT_0) {
    static_cast<void>(server.release());  // still in use; the process is about to end
  }
  return ended_normally;
}

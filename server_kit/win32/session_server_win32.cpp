#include "server_kit/win32/session_server_win32.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "errors/pipe_error.h"
#include "platform/win32/overlapped_io_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "protocol/session.h"
#include "server_kit/own_command_line.h"
#include "server_kit/win32/kit_calls_win32.h"
#include "server_kit/win32/pipe_security_win32.h"

namespace {

constexpr DWORD kPipeOpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
constexpr DWORD kPipeMode =
    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
// How often the idle time is looked at.
constexpr DWORD kIdleCheckMs = 50;
// One wait covers all instance threads.
constexpr unsigned kMaxInstances = MAXIMUM_WAIT_OBJECTS;

struct ServerState {
  RequestHandler* handler = nullptr;
  SessionServerSettings settings;
  HANDLE stop_requested =
      nullptr;        // SessionServer::Stop: end once the clients being served have their replies
  UniqueHandle stop;  // set by the serving thread: instances stop accepting clients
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

HANDLE CreateInstance(const std::u16string& pipe_name, DWORD extra_open_mode, unsigned instances,
                      OwnUserPipeSecurity& security) {
  return kit_win32.CreateNamedPipeW(AsWide(pipe_name.c_str()), kPipeOpenMode | extra_open_mode, kPipeMode,
                                    instances, kMessageBytes, kMessageBytes, 0, security.Attributes());
}

OVERLAPPED FreshOverlapped(const Instance& instance) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = instance.io_event.Get();
  win32.ResetEvent(instance.io_event.Get());
  return overlapped;
}

OverlappedResult ReadMessage(const Instance& instance, unsigned char* buffer, DWORD timeout_ms) {
  OVERLAPPED overlapped = FreshOverlapped(instance);
  const BOOL started = win32.ReadFile(instance.pipe.Get(), buffer, kMessageBytes, nullptr, &overlapped);
  return FinishOverlapped(instance.pipe.Get(), overlapped, started, timeout_ms);
}

enum class Connection { kClient, kStopped, kFailed };

Connection WaitForClient(const Instance& instance) {
  OVERLAPPED overlapped = FreshOverlapped(instance);
  for (;;) {
    if (kit_win32.ConnectNamedPipe(instance.pipe.Get(), &overlapped)) return Connection::kClient;
    const DWORD error = win32.GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return Connection::kClient;
    if (error == ERROR_IO_PENDING) break;
    if (error != ERROR_NO_DATA) return Connection::kFailed;
    // A client that came and went before it was seen: make the instance free again.
    kit_win32.DisconnectNamedPipe(instance.pipe.Get());
    overlapped = FreshOverlapped(instance);
  }

  const HANDLE waits[] = {instance.io_event.Get(), instance.state->stop.Get()};
  DWORD bytes = 0;
  if (kit_win32.WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    win32.CancelIo(instance.pipe.Get());
    // A client that connected in the meantime is still served.
    return win32.GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, TRUE) ? Connection::kClient
                                                                                     : Connection::kStopped;
  }
  return win32.GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, FALSE) ? Connection::kClient
                                                                                    : Connection::kFailed;
}

// The handler's reply to the message, which is read first; an exception
// becomes the table's code for it.
int32_t Answer(RequestHandler& handler, Request& request, const ReadOutcome& message_outcome) {
  try {
    if (!message_outcome.Ok()) return handler.Refuse(request, message_outcome);
    const ReadOutcome outcome =
        ReadRequestMessage(request.message, request.message_size, request.text, request.options);
    return outcome.Ok() ? handler.Handle(request) : handler.Refuse(request, outcome);
  } catch (...) {
    return kErrorUncaughtException;
  }
}

// Serves one connected client: its request, the reply, and the wait for the
// client to close.
void ServeClient(const Instance& instance, std::vector<unsigned char>& buffer) {
  const SessionServerSettings& settings = instance.state->settings;
  Request request;
  ReadOutcome message_outcome;
  OverlappedResult read = ReadMessage(instance, buffer.data(), settings.request_read_ms);
  if (read.succeeded) {
    request.message = buffer.data();
    request.message_size = read.bytes;
  } else if (read.error == ERROR_MORE_DATA) {
    // Longer than any request may be: read it to its end, then say so.
    std::size_t total = read.bytes;
    do {
      read = ReadMessage(instance, buffer.data(), settings.request_read_ms);
      total += read.bytes;
    } while (!read.succeeded && read.error == ERROR_MORE_DATA);
    if (!read.succeeded) return;
    message_outcome = {RequestFault::kTooLong, total};
  } else {
    return;  // no request came, or the client has gone: nobody to answer
  }
  ULONG client_process_id = 0;
  if (kit_win32.GetNamedPipeClientProcessId(instance.pipe.Get(), &client_process_id)) {
    request.client_process_id = client_process_id;
  }

  const std::u16string reply = ReplyMessage(Answer(*instance.state->handler, request, message_outcome));
  OVERLAPPED overlapped = FreshOverlapped(instance);
  const auto reply_bytes = static_cast<DWORD>(reply.size() * sizeof(char16_t));
  const BOOL written = win32.WriteFile(instance.pipe.Get(), reply.data(), reply_bytes, nullptr, &overlapped);
  if (!FinishOverlapped(instance.pipe.Get(), overlapped, written, settings.reply_delivery_ms).succeeded)
    return;

  // Disconnecting discards a reply that has not been read yet, so wait until
  // the client closes its end (the read then fails with a broken pipe).
  ReadMessage(instance, buffer.data(), settings.reply_delivery_ms);
}

DWORD WINAPI ServeInstance(void* parameter) {
  Instance& instance = *static_cast<Instance*>(parameter);
  ServerState& state = *instance.state;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(kMessageBytes);
  } catch (const std::bad_alloc&) {
    return 1;  // this instance cannot serve; the others go on
  }
  for (;;) {
    const Connection connection = WaitForClient(instance);
    if (connection != Connection::kClient) return 0;
    ++state.busy;
    try {
      ServeClient(instance, buffer);
    } catch (const std::bad_alloc&) {
      // Out of memory for this client's request or reply: drop only this
      // client; the next may find memory again.
    }
    kit_win32.DisconnectNamedPipe(instance.pipe.Get());
    state.last_activity = win32.GetTickCount64();
    --state.busy;
    if (win32.WaitForSingleObject(state.stop.Get(), 0) == WAIT_OBJECT_0) return 0;
  }
}

// Waits until Stop, the idle time or the failure of every instance. Returns
// false in the last case: the server can serve no one any more, which is no
// normal end.
bool WaitForEnd(ServerState& state, const std::vector<UniqueHandle>& threads) {
  for (;;) {
    if (win32.WaitForSingleObject(state.stop_requested, kIdleCheckMs) == WAIT_OBJECT_0) return true;
    const bool idle =
        state.busy == 0 && win32.GetTickCount64() - state.last_activity >= state.settings.idle_ms;
    if (idle) return true;
    bool any_running = false;
    for (const UniqueHandle& thread : threads) {
      if (win32.WaitForSingleObject(thread.Get(), 0) == WAIT_TIMEOUT) any_running = true;
    }
    if (!any_running) return false;
  }
}

}  // namespace

int32_t RequestHandler::Refuse(const Request&, const ReadOutcome&) { return kErrorFailedToReadPipe; }

struct SessionServer::Control {
  UniqueHandle stop_requested{win32.CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

SessionServer::SessionServer(const SessionServerSettings& settings)
    : control_(std::make_unique<Control>()), settings_(settings) {}

SessionServer::~SessionServer() = default;

void SessionServer::Stop() { kit_win32.SetEvent(control_->stop_requested.Get()); }

int32_t SessionServer::Serve(std::u16string_view session, RequestHandler& handler) {
  if (!IsUsableSessionValue(session)) return kErrorPipeNameEmpty;
  if (!control_->stop_requested) return kErrorFailedToConnectToPipe;
  const std::u16string pipe_name = kPipeNamePrefix + std::u16string(session);
  const unsigned count = std::clamp(settings_.instances, 1u, kMaxInstances);
  // Without the descriptor the pipe would be open to every local user.
  OwnUserPipeSecurity security;
  if (!security.Build()) return kErrorFailedToConnectToPipe;
  // Only the first instance may create the pipe: a second server of the
  // session, or anyone who created the name before us, makes this fail.
  UniqueHandle first(CreateInstance(pipe_name, FILE_FLAG_FIRST_PIPE_INSTANCE, count, security));
  if (!first) return kErrorFailedToConnectToPipe;

  auto server = std::make_unique<Server>();
  ServerState& state = server->state;
  state.handler = &handler;
  state.settings = settings_;
  state.stop_requested = control_->stop_requested.Get();
  state.stop = UniqueHandle(win32.CreateEventW(nullptr, TRUE, FALSE, nullptr));
  state.last_activity = win32.GetTickCount64();
  if (!state.stop) return kErrorFailedToConnectToPipe;

  server->instances.resize(count);
  server->instances[0].pipe = std::move(first);
  for (unsigned i = 1; i < count; ++i) {
    server->instances[i].pipe = UniqueHandle(CreateInstance(pipe_name, 0, count, security));
  }
  for (Instance& instance : server->instances) {
    if (!instance.pipe) continue;
    instance.io_event = UniqueHandle(win32.CreateEventW(nullptr, TRUE, FALSE, nullptr));
    instance.state = &state;
    if (!instance.io_event) continue;
    UniqueHandle thread(kit_win32.CreateThread(nullptr, 0, &ServeInstance, &instance, 0, nullptr));
    if (thread) server->threads.push_back(std::move(thread));
  }
  if (server->threads.empty()) return kErrorFailedToConnectToPipe;

  const bool ended_normally = WaitForEnd(state, server->threads);
  kit_win32.SetEvent(state.stop.Get());
  // The instances finish the clients they are serving, for finish_ms. Then
  // the I/O they still wait for is cancelled, so that every instance not in
  // the handler ends at once, and Serve waits for all of them: none may
  // outlive the handler and the state they point to.
  std::vector<HANDLE> handles;
  for (const UniqueHandle& thread : server->threads) handles.push_back(thread.Get());
  const auto thread_count = static_cast<DWORD>(handles.size());
  if (kit_win32.WaitForMultipleObjects(thread_count, handles.data(), TRUE, settings_.finish_ms) !=
      WAIT_OBJECT_0) {
    for (const Instance& instance : server->instances) {
      if (instance.pipe) kit_win32.CancelIoEx(instance.pipe.Get(), nullptr);
    }
    kit_win32.WaitForMultipleObjects(thread_count, handles.data(), TRUE, INFINITE);
  }
  return ended_normally ? kResultNoError : kErrorFailedToConnectToPipe;
}

ReadOutcome ReadProcessCommandLine(ServerOptions& options) {
  const wchar_t* command_line = win32.GetCommandLineW();
  if (command_line == nullptr) return ReadQuotedOptions(std::u16string_view(), options);
  return ReadQuotedOptions(OptionTokensOf(AsUtf16(command_line)), options);
}

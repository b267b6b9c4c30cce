#include "server_kit/win32/pipe_instance_win32.h"

#include <new>
#include <string>
#include <vector>

#include "errors/pipe_error.h"
#include "platform/win32/overlapped_io_win32.h"
#include "platform/win32/win32_calls.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "server_kit/win32/kit_calls_win32.h"

namespace vq {

namespace {

// An OVERLAPPED on the instance's event. Each call that starts an operation
// resets the event itself.
OVERLAPPED OverlappedOn(const PipeInstance& instance) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = instance.io_event.Get();
  return overlapped;
}

OverlappedResult ReadMessage(const PipeInstance& instance, unsigned char* buffer, DWORD timeout_ms) {
  OVERLAPPED overlapped = OverlappedOn(instance);
  const BOOL started = win32.ReadFile(instance.pipe.Get(), buffer, kMessageBytes, nullptr, &overlapped);
  return FinishOverlapped(instance.pipe.Get(), overlapped, started, timeout_ms);
}

enum class Connection { kClient, kClosing, kFailed };

// How waiting for a client ended, with the system's code when it failed.
struct ConnectResult {
  Connection connection = Connection::kFailed;
  DWORD error = ERROR_SUCCESS;
};

ConnectResult WaitForClient(const PipeInstance& instance) {
  const ServingState& state = *instance.state;
  OVERLAPPED overlapped = OverlappedOn(instance);
  for (;;) {
    if (state.closing_now) return {Connection::kClosing};
    if (kit_win32.ConnectNamedPipe(instance.pipe.Get(), &overlapped)) return {Connection::kClient};
    const DWORD error = win32.GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return {Connection::kClient};
    if (error == ERROR_IO_PENDING) break;
    if (error != ERROR_NO_DATA) return {Connection::kFailed, error};
    // A client that came and went before it was seen: make the instance free again.
    kit_win32.DisconnectNamedPipe(instance.pipe.Get());
    overlapped = OverlappedOn(instance);
  }

  // The connection first: when both are set, the client is served.
  const HANDLE waits[] = {instance.io_event.Get(), state.closing.Get()};
  DWORD bytes = 0;
  const DWORD woken = win32.WaitForMultipleObjects(2, waits, FALSE, INFINITE);
  if (woken == WAIT_FAILED) return {Connection::kFailed, win32.GetLastError()};
  if (woken != WAIT_OBJECT_0) {
    win32.CancelIo(instance.pipe.Get());
    // A client that connected in the meantime is still served.
    return {win32.GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, TRUE) ? Connection::kClient
                                                                                      : Connection::kClosing};
  }
  if (win32.GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, FALSE))
    return {Connection::kClient};
  return {Connection::kFailed, win32.GetLastError()};
}

// The client of the instance's connection, asked only when the handler wants it.
class InstanceClient : public RequestClient {
 public:
  explicit InstanceClient(HANDLE pipe) : pipe_(pipe) {}
  uint32_t ProcessId() const override {
    ULONG id = 0;
    return kit_win32.GetNamedPipeClientProcessId(pipe_, &id) ? id : 0;
  }

 private:
  HANDLE pipe_;
};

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

// How one client's service ended: kNone when its reply was read.
struct Served {
  DropReason drop = DropReason::kNone;
  DWORD error = ERROR_SUCCESS;
};

// Why a wait on a client that did not succeed ended: waits that run out are
// the client's doing, those cancelled at the end the server's.
Served DroppedBy(const OverlappedResult& result, DropReason when_late) {
  switch (result.error) {
    case WAIT_TIMEOUT:
      return {when_late};
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
    case ERROR_NO_DATA:
      return {DropReason::kHungUp};
    case ERROR_OPERATION_ABORTED:
      return {DropReason::kCancelledAtEnd};
    default:
      return {DropReason::kSystemError, result.error};
  }
}

// The event of one client on this instance.
ServerEvent ClientEvent(const PipeInstance& instance, ServerEventKind kind, const RequestClient& client) {
  ServerEvent event;
  event.kind = kind;
  event.instance = instance.index;
  event.client = &client;
  return event;
}

// Serves one connected client: its request, the reply, and the wait for the
// client to close.
Served ServeClient(const PipeInstance& instance, const RequestClient& client,
                   std::vector<unsigned char>& buffer) {
  const ServingState& state = *instance.state;
  const SessionServerSettings& settings = state.settings;
  Request request;
  request.client = &client;
  ReadOutcome message_outcome;
  OverlappedResult read = ReadMessage(instance, buffer.data(), settings.request_read_ms);
  // No request came: nobody to answer.
  if (!read.succeeded && read.error != ERROR_MORE_DATA) return DroppedBy(read, DropReason::kNoRequestInTime);
  request.message = buffer.data();
  request.message_size = read.bytes;
  std::size_t total = read.bytes;
  if (!read.succeeded) {
    // Longer than any request may be: its first part stays in buffer for the
    // refusal; the rest is read to its end, then the whole size is told.
    std::vector<unsigned char> rest(kMessageBytes);
    do {
      read = ReadMessage(instance, rest.data(), settings.request_read_ms);
      total += read.bytes;
    } while (!read.succeeded && read.error == ERROR_MORE_DATA);
    if (!read.succeeded) return DroppedBy(read, DropReason::kNoRequestInTime);
    message_outcome = {RequestFault::kTooLong, total};
  }
  if (settings.events != nullptr) {
    ServerEvent event = ClientEvent(instance, ServerEventKind::kRequestRead, client);
    event.message_size = total;
    Report(state, event);
  }

  const int32_t code = Answer(*state.handler, request, message_outcome);
  const std::u16string reply = ReplyMessage(code);
  OVERLAPPED overlapped = OverlappedOn(instance);
  const auto reply_bytes = static_cast<DWORD>(reply.size() * sizeof(char16_t));
  const BOOL written = win32.WriteFile(instance.pipe.Get(), reply.data(), reply_bytes, nullptr, &overlapped);
  const OverlappedResult write =
      FinishOverlapped(instance.pipe.Get(), overlapped, written, settings.reply_delivery_ms);
  if (!write.succeeded) return DroppedBy(write, DropReason::kReplyNotRead);
  if (settings.events != nullptr) {
    ServerEvent event = ClientEvent(instance, ServerEventKind::kReplyWritten, client);
    event.reply = code;
    Report(state, event);
  }

  // Disconnecting discards a reply that has not been read yet, so wait until
  // the client closes its end (the read then fails with a broken pipe).
  const OverlappedResult closed = ReadMessage(instance, buffer.data(), settings.reply_delivery_ms);
  if (closed.succeeded || closed.error == ERROR_BROKEN_PIPE || closed.error == ERROR_MORE_DATA) return {};
  return DroppedBy(closed, DropReason::kReplyNotRead);
}

void ServeClients(PipeInstance& instance) {
  ServingState& state = *instance.state;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(kMessageBytes);
  } catch (const std::bad_alloc&) {
    // This instance cannot serve; the others go on.
    if (state.settings.events != nullptr) {
      ServerEvent event;
      event.kind = ServerEventKind::kInstanceFailed;
      event.instance = instance.index;
      event.system_error = ERROR_NOT_ENOUGH_MEMORY;
      Report(state, event);
    }
    return;
  }
  for (;;) {
    const ConnectResult connected = WaitForClient(instance);
    if (connected.connection != Connection::kClient) {
      if (connected.connection == Connection::kFailed && state.settings.events != nullptr) {
        ServerEvent event;
        event.kind = ServerEventKind::kInstanceFailed;
        event.instance = instance.index;
        event.system_error = connected.error;
        Report(state, event);
      }
      return;
    }
    ++state.busy;
    const InstanceClient client(instance.pipe.Get());
    if (state.settings.events != nullptr)
      Report(state, ClientEvent(instance, ServerEventKind::kClientAccepted, client));
    Served served;
    try {
      served = ServeClient(instance, client, buffer);
    } catch (const std::bad_alloc&) {
      // Out of memory for this client's request or reply: drop only this
      // client; the next may find memory again.
      served = {DropReason::kOutOfMemory};
    }
    if (served.drop != DropReason::kNone && state.settings.events != nullptr) {
      ServerEvent event = ClientEvent(instance, ServerEventKind::kClientDropped, client);
      event.drop = served.drop;
      event.system_error = served.error;
      Report(state, event);
    }
    kit_win32.DisconnectNamedPipe(instance.pipe.Get());
    state.last_client_end = win32.GetTickCount64();
    if (--state.busy == 0) kit_win32.SetEvent(state.changed.Get());
  }
}

}  // namespace

void Report(const ServingState& state, const ServerEvent& event) {
  try {
    state.settings.events->OnServerEvent(event);
  } catch (...) {
    // A hook's failure must not change how the clients are served.
  }
}

DWORD WINAPI ServeInstance(void* parameter) {
  PipeInstance& instance = *static_cast<PipeInstance*>(parameter);
  ServingState& state = *instance.state;
  ServeClients(instance);
  {
    const std::lock_guard<std::mutex> guard(instance.lock);
    instance.pipe.Reset();
  }
  --state.running;
  kit_win32.SetEvent(state.changed.Get());
  return 0;
}

void CancelInstanceIo(PipeInstance& instance) {
  const std::lock_guard<std::mutex> guard(instance.lock);
  if (instance.pipe) kit_win32.CancelIoEx(instance.pipe.Get(), nullptr);
}

}  // namespace vq

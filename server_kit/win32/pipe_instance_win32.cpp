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

Connection WaitForClient(const PipeInstance& instance) {
  const ServingState& state = *instance.state;
  OVERLAPPED overlapped = OverlappedOn(instance);
  for (;;) {
    if (state.closing_now) return Connection::kClosing;
    if (kit_win32.ConnectNamedPipe(instance.pipe.Get(), &overlapped)) return Connection::kClient;
    const DWORD error = win32.GetLastError();
    if (error == ERROR_PIPE_CONNECTED) return Connection::kClient;
    if (error == ERROR_IO_PENDING) break;
    if (error != ERROR_NO_DATA) return Connection::kFailed;
    // A client that came and went before it was seen: make the instance free again.
    kit_win32.DisconnectNamedPipe(instance.pipe.Get());
    overlapped = OverlappedOn(instance);
  }

  // The connection first: when both are set, the client is served.
  const HANDLE waits[] = {instance.io_event.Get(), state.closing.Get()};
  DWORD bytes = 0;
  if (kit_win32.WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
    win32.CancelIo(instance.pipe.Get());
    // A client that connected in the meantime is still served.
    return win32.GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, TRUE) ? Connection::kClient
                                                                                     : Connection::kClosing;
  }
  return win32.GetOverlappedResult(instance.pipe.Get(), &overlapped, &bytes, FALSE) ? Connection::kClient
                                                                                    : Connection::kFailed;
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

// Serves one connected client: its request, the reply, and the wait for the
// client to close.
void ServeClient(const PipeInstance& instance, std::vector<unsigned char>& buffer) {
  const SessionServerSettings& settings = instance.state->settings;
  const InstanceClient client(instance.pipe.Get());
  Request request;
  request.client = &client;
  ReadOutcome message_outcome;
  OverlappedResult read = ReadMessage(instance, buffer.data(), settings.request_read_ms);
  if (!read.succeeded && read.error != ERROR_MORE_DATA) return;  // no request came: nobody to answer
  request.message = buffer.data();
  request.message_size = read.bytes;
  if (!read.succeeded) {
    // Longer than any request may be: its first part stays in buffer for the
    // refusal; the rest is read to its end, then the whole size is told.
    std::vector<unsigned char> rest(kMessageBytes);
    std::size_t total = read.bytes;
    do {
      read = ReadMessage(instance, rest.data(), settings.request_read_ms);
      total += read.bytes;
    } while (!read.succeeded && read.error == ERROR_MORE_DATA);
    if (!read.succeeded) return;
    message_outcome = {RequestFault::kTooLong, total};
  }

  const std::u16string reply = ReplyMessage(Answer(*instance.state->handler, request, message_outcome));
  OVERLAPPED overlapped = OverlappedOn(instance);
  const auto reply_bytes = static_cast<DWORD>(reply.size() * sizeof(char16_t));
  const BOOL written = win32.WriteFile(instance.pipe.Get(), reply.data(), reply_bytes, nullptr, &overlapped);
  if (!FinishOverlapped(instance.pipe.Get(), overlapped, written, settings.reply_delivery_ms).succeeded)
    return;

  // Disconnecting discards a reply that has not been read yet, so wait until
  // the client closes its end (the read then fails with a broken pipe).
  ReadMessage(instance, buffer.data(), settings.reply_delivery_ms);
}

void ServeClients(PipeInstance& instance) {
  ServingState& state = *instance.state;
  std::vector<unsigned char> buffer;
  try {
    buffer.resize(kMessageBytes);
  } catch (const std::bad_alloc&) {
    return;  // this instance cannot serve; the others go on
  }
  for (;;) {
    if (WaitForClient(instance) != Connection::kClient) return;
    ++state.busy;
    try {
      ServeClient(instance, buffer);
    } catch (const std::bad_alloc&) {
      // Out of memory for this client's request or reply: drop only this
      // client; the next may find memory again.
    }
    kit_win32.DisconnectNamedPipe(instance.pipe.Get());
    state.last_client_end = win32.GetTickCount64();
    if (--state.busy == 0) kit_win32.SetEvent(state.changed.Get());
  }
}

}  // namespace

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

#include "server_kit/win32/session_server_win32.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "errors/pipe_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/request.h"
#include "protocol/session.h"
#include "server_kit/own_command_line.h"
#include "server_kit/win32/kit_calls_win32.h"
#include "server_kit/win32/pipe_instance_win32.h"
#include "server_kit/win32/pipe_security_win32.h"

namespace vq {

namespace {

constexpr DWORD kPipeOpenMode = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED;
constexpr DWORD kPipeMode =
    PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS;
// One wait covers all instance threads.
static_assert(kMaxPipeInstances == MAXIMUM_WAIT_OBJECTS);

HANDLE CreateInstance(const std::u16string& pipe_name, DWORD extra_open_mode, unsigned instances,
                      OwnUserPipeSecurity& security) {
  return kit_win32.CreateNamedPipeW(AsWide(pipe_name.c_str()), kPipeOpenMode | extra_open_mode, kPipeMode,
                                    instances, kMessageBytes, kMessageBytes, 0, security.Attributes());
}

UniqueHandle ManualResetEvent() { return UniqueHandle(win32.CreateEventW(nullptr, TRUE, FALSE, nullptr)); }

enum class End { kStopped, kIdle, kNoInstance };

// Waits, on events alone, until Stop, the idle time from the last client's
// end with no client being served, or the end of every instance thread.
End WaitForEnd(ServingState& state, HANDLE stop_requested) {
  const HANDLE events[] = {stop_requested, state.changed.Get()};
  for (;;) {
    if (state.running == 0) return End::kNoInstance;
    DWORD timeout = INFINITE;
    if (state.busy == 0 && state.settings.idle_ms != kNeverEndWhenIdle) {
      const ULONGLONG quiet = win32.GetTickCount64() - state.last_client_end;
      if (quiet >= state.settings.idle_ms) return End::kIdle;
      timeout = static_cast<DWORD>(state.settings.idle_ms - quiet);
    }
    const DWORD woken = win32.WaitForMultipleObjects(2, events, FALSE, timeout);
    if (woken == WAIT_OBJECT_0) return End::kStopped;
    if (woken == WAIT_FAILED) return End::kNoInstance;
  }
}

// Once the end is decided: the instances go on serving whoever connects
// until no client is being served, for at most finish_ms, and then close.
// Closing is not atomic: a client that connects in the microseconds
// between an instance's last look and its close is dropped, which Windows
// gives no way to avoid. Returns the milliseconds of finish_ms left.
DWORD FinishAndClose(ServingState& state) {
  const DWORD finish_ms = state.settings.finish_ms;
  const ULONGLONG start = win32.GetTickCount64();
  DWORD left = finish_ms;
  while (state.busy > 0 && state.running > 0) {
    const ULONGLONG spent = win32.GetTickCount64() - start;
    if (spent >= finish_ms) break;
    left = static_cast<DWORD>(finish_ms - spent);
    win32.WaitForSingleObject(state.changed.Get(), left);
  }
  const ULONGLONG spent = win32.GetTickCount64() - start;
  left = spent >= finish_ms ? 0 : static_cast<DWORD>(finish_ms - spent);
  state.closing_now = true;
  kit_win32.SetEvent(state.closing.Get());
  return left;
}

// Tells the hook, where there is one, that instance could not be made to serve.
void ReportInstanceFailed(const ServingState& state, unsigned instance) {
  if (state.settings.events == nullptr) return;
  ServerEvent event;
  event.kind = ServerEventKind::kInstanceFailed;
  event.instance = instance;
  event.system_error = win32.GetLastError();
  Report(state, event);
}

// Tells hook, where there is one, that Serve ends and why.
void ReportEnd(ServerEventHook* hook, EndReason reason, DWORD error = ERROR_SUCCESS) {
  if (hook == nullptr) return;
  ServerEvent event;
  event.kind = ServerEventKind::kEndBegun;
  event.end = reason;
  event.system_error = error;
  try {
    hook->OnServerEvent(event);
  } catch (...) {
    // A hook's failure must not change how the server ends.
  }
}

struct Instances {
  std::vector<std::unique_ptr<PipeInstance>> instances;
  std::vector<UniqueHandle> threads;

  // Waits for every instance thread: for left_ms, then, after the waits on
  // their clients are cancelled, for as long as a handler call still runs.
  void WaitForThreads(DWORD left_ms) {
    std::vector<HANDLE> handles;
    for (const UniqueHandle& thread : threads) handles.push_back(thread.Get());
    const auto count = static_cast<DWORD>(handles.size());
    if (count == 0) return;
    if (win32.WaitForMultipleObjects(count, handles.data(), TRUE, left_ms) == WAIT_OBJECT_0) return;
    for (const std::unique_ptr<PipeInstance>& instance : instances) CancelInstanceIo(*instance);
    win32.WaitForMultipleObjects(count, handles.data(), TRUE, INFINITE);
  }
};

}  // namespace

int32_t RequestHandler::Refuse(const Request&, const ReadOutcome&) { return kErrorFailedToReadPipe; }

struct SessionServer::Control {
  UniqueHandle stop_requested = ManualResetEvent();
  std::atomic<bool> serving{false};
};

SessionServer::SessionServer(const SessionServerSettings& settings)
    : control_(std::make_unique<Control>()), settings_(settings) {}

SessionServer::~SessionServer() = default;

void SessionServer::Stop() { kit_win32.SetEvent(control_->stop_requested.Get()); }

int32_t SessionServer::Serve(std::u16string_view session, RequestHandler& handler) {
  ServerEventHook* const hook = settings_.events;
  if (!CheckSessionServerSettings(settings_).Ok()) {
    ReportEnd(hook, EndReason::kSettingsRefused);
    return kErrorFatal;
  }
  if (!IsUsableSessionValue(session)) {
    ReportEnd(hook, EndReason::kUnusableSession);
    return kErrorPipeNameEmpty;
  }
  if (!control_->stop_requested || control_->serving.exchange(true)) {
    ReportEnd(hook, EndReason::kAlreadyServing);
    return kErrorFailedToConnectToPipe;
  }
  int32_t result = kResultNoError;
  // A Stop made before this Serve ends it at once, without a pipe.
  if (win32.WaitForSingleObject(control_->stop_requested.Get(), 0) != WAIT_OBJECT_0) {
    result = ServeSession(session, handler);
  } else {
    ReportEnd(hook, EndReason::kStopped);
  }
  // The request ended this Serve; the next one serves again.
  kit_win32.ResetEvent(control_->stop_requested.Get());
  control_->serving = false;
  return result;
}

int32_t SessionServer::ServeSession(std::u16string_view session, RequestHandler& handler) {
  const std::u16string pipe_name = MakePipeName(session);
  const unsigned count = settings_.instances;
  // Without the descriptor the pipe would be open to every local user.
  ServerEventHook* const hook = settings_.events;
  OwnUserPipeSecurity security;
  if (!security.Build()) {
    ReportEnd(hook, EndReason::kPipeNotCreated, win32.GetLastError());
    return kErrorFailedToConnectToPipe;
  }
  // Only the first instance may create the pipe: a second server of the
  // session, or anyone who created the name before us, makes this fail.
  UniqueHandle first(CreateInstance(pipe_name, FILE_FLAG_FIRST_PIPE_INSTANCE, count, security));
  if (!first) {
    ReportEnd(hook, EndReason::kPipeNotCreated, win32.GetLastError());
    return kErrorFailedToConnectToPipe;
  }

  ServingState state;
  state.handler = &handler;
  state.settings = settings_;
  state.closing = ManualResetEvent();
  state.changed = UniqueHandle(win32.CreateEventW(nullptr, FALSE, FALSE, nullptr));
  state.last_client_end = win32.GetTickCount64();
  if (!state.closing || !state.changed) {
    ReportEnd(hook, EndReason::kNoInstanceLeft, win32.GetLastError());
    return kErrorFailedToConnectToPipe;
  }

  Instances served;
  for (unsigned i = 0; i < count; ++i) {
    auto instance = std::make_unique<PipeInstance>();
    instance->index = i;
    instance->pipe = i == 0 ? std::move(first) : UniqueHandle(CreateInstance(pipe_name, 0, count, security));
    instance->io_event = ManualResetEvent();
    instance->state = &state;
    if (!instance->pipe || !instance->io_event) {
      ReportInstanceFailed(state, i);
      continue;
    }
    ++state.running;
    UniqueHandle thread(kit_win32.CreateThread(nullptr, 0, &ServeInstance, instance.get(), 0, nullptr));
    if (!thread) {
      ReportInstanceFailed(state, i);
      // An instance nobody serves must not stay open to accept clients.
      --state.running;
      continue;
    }
    served.threads.push_back(std::move(thread));
    served.instances.push_back(std::move(instance));
  }
  if (served.threads.empty()) {
    ReportEnd(hook, EndReason::kNoInstanceLeft);
    return kErrorFailedToConnectToPipe;
  }

  const End end = WaitForEnd(state, control_->stop_requested.Get());
  ReportEnd(hook, end == End::kStopped ? EndReason::kStopped
                  : end == End::kIdle  ? EndReason::kIdle
                                       : EndReason::kNoInstanceLeft);
  served.WaitForThreads(FinishAndClose(state));
  return end == End::kNoInstance ? kErrorFailedToConnectToPipe : kResultNoError;
}

ReadOutcome ReadProcessCommandLine(ServerOptions& options) {
  const wchar_t* command_line = win32.GetCommandLineW();
  if (command_line == nullptr) return ReadQuotedOptions(std::u16string_view(), options);
  return ReadQuotedOptions(OptionTokensOf(AsUtf16(command_line)), options);
}

}  // namespace vq

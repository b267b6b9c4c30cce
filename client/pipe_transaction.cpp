#include "client/pipe_transaction.h"

#include <string>

#include "client/message_buffers.h"
#include "client/server_launcher.h"
#include "errors/pipe_error.h"
#include "protocol/call_schedule.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "protocol/session.h"
#include "support/vq_string.h"

using vq::ParseReply;

namespace {

// One call with the fixed sizes and time-out of every call of a transaction,
// each pipe it opens judged by the same owner check.
class PipeExchange {
 public:
  PipeExchange(ClientPlatform& platform, const char16_t* pipe_name, MessageBuffers& buffers)
      : platform_(platform), pipe_name_(pipe_name), buffers_(buffers) {}

  PipeCallResult Call() {
    return platform_.CallPipe(pipe_name_, buffers_.Request(), kMessageBytes, buffers_.Reply(), kMessageBytes,
                              kCallSchedule.call_timeout_ms, owner_check_);
  }

  // The run's end after a refused owner: the generic failure, with the
  // account for the diagnostic and the code of a query that failed.
  RunOutcome Refused() const {
    const PipeAccount& account = owner_check_.Refused();
    return RunOutcome{kErrorUnclassified, account.query == AccountQuery::kFailed ? account.error : 0, false,
                      OwnerRefusal{true, owner_check_.RefusedServerProcessUser(), account}};
  }

 private:
  ClientPlatform& platform_;
  const char16_t* pipe_name_;
  MessageBuffers& buffers_;
  PipeOwnerCheck owner_check_;
};

// Wine reports a pipe whose instances stay taken for the whole time-out as
// ERROR_SEM_TIMEOUT rather than ERROR_PIPE_BUSY; both mean a server is there
// but busy.
bool IsBusy(uint32_t error) { return error == kSystemErrorPipeBusy || error == kSystemErrorSemTimeout; }

RunOutcome OwnFailure(int32_t code, uint32_t system_error) {
  return RunOutcome{code, system_error, false, {}};
}

RunOutcome ReadReply(const MessageBuffers& buffers) {
  return RunOutcome{ParseReply(buffers.ReplyText()), 0, true, {}};
}

// The pipe is missing: start a server under the start guard, then call with
// growing pauses until it serves the pipe.
RunOutcome StartServerAndCallAgain(const RunInputs& inputs, ClientPlatform& platform, PipeExchange& exchange,
                                   const MessageBuffers& buffers) {
  const vq_string guard_name(MakeMutexName(inputs.pipe_name.get()).c_str());
  // Never empty but for want of memory; the empty name would guard nothing.
  if (guard_name.is_empty()) return OwnFailure(kErrorFailedToStartApplication, 0);
  CNamedMutex start_guard(guard_name, platform);
  const RunOutcome started = StartServerLocked(start_guard, inputs.server_command_line, platform);
  if (started.result <= 0) return OwnFailure(kErrorFailedToStartApplication, started.system_error);
  uint32_t pause_ms = kCallSchedule.first_pause_ms;
  PipeCallResult call;
  for (int attempt = 0; attempt < kCallSchedule.calls_after_start; ++attempt) {
    call = exchange.Call();
    if (call.succeeded) return ReadReply(buffers);
    if (call.owner_refused) return exchange.Refused();
    // A busy pipe now means a server that is not ours to wait for.
    if (call.error != kSystemErrorFileNotFound) return OwnFailure(kErrorFailedToCallPipe, call.error);
    platform.Sleep(pause_ms);
    pause_ms = kCallSchedule.NextPause(pause_ms);
  }
  // The server never served its pipe. Reported as a failed call: a result of
  // 1 would read as the server's reply.
  return OwnFailure(kErrorFailedToCallPipe, call.error);
}

}  // namespace

RunOutcome StartServerLocked(CNamedMutex& start_guard, const std::u16string& server_command_line,
                             ClientPlatform& platform) {
  CMutexLock lock(start_guard, kInfinite);
  if (!lock.IsLocked()) return OwnFailure(kErrorUnclassified, start_guard.FailureError());
  return StartServer(server_command_line, platform);
}

RunOutcome RunPipeTransaction(const RunInputs& inputs, ClientPlatform& platform) {
  const char16_t* pipe_name = inputs.pipe_name.get();
  if (pipe_name == nullptr || pipe_name[0] == u'\0') return OwnFailure(kErrorPipeNameEmpty, 0);

  if (inputs.request_text.size() > kMaxRequestTextUnits) return OwnFailure(kErrorPipeParameterTooLong, 0);
  MessageBuffers buffers(platform);
  if (!buffers.Prepare(inputs.request_text)) return OwnFailure(kErrorUnclassified, 0);

  PipeExchange exchange(platform, pipe_name, buffers);
  PipeCallResult call = exchange.Call();
  if (call.succeeded) return ReadReply(buffers);
  // Whoever serves the pipe, it is there: no server is started for it.
  if (call.owner_refused) return exchange.Refused();

  if (call.error == kSystemErrorFileNotFound) {
    return StartServerAndCallAgain(inputs, platform, exchange, buffers);
  }
  if (IsBusy(call.error)) {
    platform.WaitForPipe(pipe_name, kCallSchedule.busy_wait_ms);
    call = exchange.Call();
    if (call.succeeded) return ReadReply(buffers);
    if (call.owner_refused) return exchange.Refused();
    return OwnFailure(kErrorFailedToCallPipe, call.error);
  }
  // Access denied and every other refusal: there is a pipe, but not one this
  // client may use, so no server is started.
  return OwnFailure(kErrorUnclassified, call.error);
}

#include "client/pipe_transaction.h"

#include <string>

#include "client/pipe_names.h"
#include "client/request_message.h"
#include "client/run_diagnostic.h"
#include "client/server_launcher.h"
#include "errors/pipe_error.h"
#include "support/vq_string.h"

namespace {

// One call with the fixed sizes and time-out of every call of a transaction.
class PipeExchange {
 public:
  PipeExchange(ClientPlatform& platform, const char16_t* pipe_name, MessageBuffers& buffers)
      : platform_(platform), pipe_name_(pipe_name), buffers_(buffers) {}

  PipeCallResult Call() {
    return platform_.CallPipe(pipe_name_, buffers_.Request(), kMessageBytes, buffers_.Reply(), kMessageBytes,
                              kPipeCallTimeoutMs);
  }

 private:
  ClientPlatform& platform_;
  const char16_t* pipe_name_;
  MessageBuffers& buffers_;
};

// Wine reports a pipe whose instances stay taken for the whole time-out as
// ERROR_SEM_TIMEOUT rather than ERROR_PIPE_BUSY; both mean a server is there
// but busy.
bool IsBusy(uint32_t error) { return error == kSystemErrorPipeBusy || error == kSystemErrorSemTimeout; }

int32_t OwnFailure(int32_t code, uint32_t system_error, PipeTransactionReport& report) {
  AppendFailureRendering(code);
  report.system_error = system_error;
  return code;
}

int32_t ReadReply(const MessageBuffers& buffers, PipeTransactionReport& report) {
  report.reply_came = true;
  const int32_t reply = ParseReply(buffers.ReplyText());
  if (reply < 0) AppendFailureRendering(reply);
  return reply;
}

// The pipe is missing: start a server under the start guard, then call with
// growing pauses until it serves the pipe.
int32_t StartServerAndCallAgain(ClientPlatform& platform, const char16_t* pipe_name, PipeExchange& exchange,
                                const MessageBuffers& buffers, PipeTransactionReport& report) {
  const vq_string guard_name(MakeMutexName(pipe_name).c_str());
  // Never empty but for want of memory; the empty name would guard nothing.
  if (guard_name.is_empty()) return OwnFailure(kErrorFailedToStartApplication, 0, report);
  CNamedMutex start_guard(guard_name, platform);
  uint32_t start_error = 0;
  if (StartServerLocked(start_guard, platform, &start_error) <= 0) {
    return OwnFailure(kErrorFailedToStartApplication, start_error, report);
  }
  uint32_t pause_ms = kFirstPauseMs;
  PipeCallResult call;
  for (int attempt = 0; attempt < kCallsAfterServerStart; ++attempt) {
    call = exchange.Call();
    if (call.succeeded) return ReadReply(buffers, report);
    // A busy pipe now means a server that is not ours to wait for.
    if (call.error != kSystemErrorFileNotFound) return OwnFailure(kErrorFailedToCallPipe, call.error, report);
    platform.Sleep(pause_ms);
    if (pause_ms <= kLongestDoubledPauseMs) pause_ms *= 2;
  }
  // The server never served its pipe. Reported as a failed call: a result of
  // 1 would read as the server's reply.
  return OwnFailure(kErrorFailedToCallPipe, call.error, report);
}

}  // namespace

int32_t StartServerLocked(CNamedMutex& start_guard, ClientPlatform& platform, uint32_t* system_error) {
  CMutexLock lock(start_guard, kInfinite);
  if (!lock.IsLocked()) {
    if (system_error != nullptr) *system_error = start_guard.FailureError();
    return kErrorUnclassified;
  }
  return StartServer(platform, system_error);
}

int32_t RunPipeTransaction(ClientPlatform& platform, PipeTransactionReport& report) {
  report = PipeTransactionReport{};
  const TextBlock pipe_name = BuildPipeName();
  if (!pipe_name || pipe_name[0] == u'\0') return OwnFailure(kErrorPipeNameEmpty, 0, report);

  const std::u16string request_text = BuildRequestText();
  if (request_text.size() > kMaxRequestTextUnits) return OwnFailure(kErrorPipeParameterTooLong, 0, report);
  MessageBuffers buffers(platform);
  if (!buffers.Prepare(request_text)) return kErrorUnclassified;

  PipeExchange exchange(platform, pipe_name.get(), buffers);
  PipeCallResult call = exchange.Call();
  if (call.succeeded) return ReadReply(buffers, report);

  if (call.error == kSystemErrorFileNotFound) {
    return StartServerAndCallAgain(platform, pipe_name.get(), exchange, buffers, report);
  }
  if (IsBusy(call.error)) {
    platform.WaitForPipe(pipe_name.get(), kBusyPipeWaitMs);
    call = exchange.Call();
    if (call.succeeded) return ReadReply(buffers, report);
    return OwnFailure(kErrorFailedToCallPipe, call.error, report);
  }
  // Access denied and every other refusal: there is a pipe, but not one this
  // client may use, so no server is started.
  report.system_error = call.error;
  return kErrorUnclassified;
}

int32_t RunPipeTransaction(ClientPlatform& platform) {
  PipeTransactionReport report;
  return RunPipeTransaction(platform, report);
}

#include "checker/win32/server_probe_win32.h"

#include <algorithm>
#include <utility>

#include "checker/win32/checker_calls_win32.h"
#include "platform/win32/overlapped_io_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/call_schedule.h"
#include "protocol/request.h"

static_assert(kUnlimitedInstances == PIPE_UNLIMITED_INSTANCES,
              "a pipe without a limit reports 255 instances");
static_assert(kMessageBytes == 67062, "the texts of a reply too long and their advice name the message size");
namespace {

// The client's own schedule after a start, so that the checker cannot drift
// from it: its calls, and the sum of its pauses.
constexpr int kClientCalls = kCallSchedule.calls_after_start;
// The sum includes the pause after the client's last call, so it ends later than that call does.
constexpr DWORD kSchedulePausesMs = kCallSchedule.TotalPausesMs();
// How often a server's pipe is looked for after its start: often, so that
// the checks go on as soon as it is there.
constexpr DWORD kLookEveryMs = 5;
// A busy pipe is tried again at once for this long, so that a moment in
// which the server has no instance at all is seen; then waited for.
constexpr ULONGLONG kBusySpinMs = 20;
// The wait for a busy pipe ends when an instance becomes free; in slices of
// this, since a wait on a pipe whose last instance is closed does not end
// by itself under every system.
constexpr ULONGLONG kBusyWaitSliceMs = 50;
// Bounds the write, so that a server which accepts a client but never reads cannot block the
// checker.
constexpr DWORD kWriteWaitMs = 5000;
constexpr DWORD kEndWaitMs = 5000;

struct ClientOpenResult {
  UniqueHandle pipe;  // null when the open failed
  DWORD error = 0;    // the system's error code of the last attempt
  bool saw_no_pipe = false;
};

// Opens the pipe as the client does (identification level, read and
// write); waits at most busy_wait_ms for a busy one.
ClientOpenResult OpenAsClient(const std::wstring& pipe_name, DWORD flags, DWORD busy_wait_ms) {
  // Tries in a loop, because a free instance can be taken by another client between a wait and the
  // next open. Success, any error but ERROR_PIPE_BUSY, or the end of the busy wait ends it.
  ClientOpenResult result;
  const ULONGLONG start = win32.GetTickCount64();
  for (;;) {
    result.pipe = UniqueHandle(
        win32.CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          flags | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    result.error = win32.GetLastError();
    if (result.pipe) return result;
    // Kept apart from the error so that a pipe which was busy first and then vanished can be told;
    // such an open also returns at the next test.
    if (result.error == ERROR_FILE_NOT_FOUND) result.saw_no_pipe = true;
    if (result.error != ERROR_PIPE_BUSY) return result;
    const ULONGLONG waited = win32.GetTickCount64() - start;
    // Returning here keeps the subtraction below from wrapping and its result above 0, which
    // WaitNamedPipeW would take as the pipe's default time-out. With a limit of 100 ms and 70 ms
    // gone, the wait is 30 ms; with 30 ms gone it is the full slice of 50.
    if (waited >= busy_wait_ms) return result;
    if (waited >= kBusySpinMs) {
      win32.WaitNamedPipeW(pipe_name.c_str(),
                           static_cast<DWORD>(std::min<ULONGLONG>(busy_wait_ms - waited, kBusyWaitSliceMs)));
    }
  }
}

}  // namespace

StartedServers::StartedServers() : job_(win32.CreateJobObjectW(nullptr, nullptr)) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job_)
    win32.SetInformationJobObject(job_.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}

StartedServers::StartResult StartedServers::Start(const ServerStart& start) {
  std::u16string writable = start.command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!win32.CreateProcessW(AsWide(start.application_path.c_str()), AsWide(writable.data()), nullptr, nullptr,
                            FALSE, start.creation_flags, nullptr, AsWide(start.current_directory.c_str()),
                            &startup, &created)) {
    return {nullptr, 0, win32.GetLastError()};
  }
  UniqueHandle process(created.hProcess);
  const UniqueHandle thread(created.hThread);
  // Where the system allows no job here, the processes are still ended by EndAll.
  if (job_) win32.AssignProcessToJobObject(job_.Get(), process.Get());
  processes_.push_back(std::move(process));
  return {processes_.back().Get(), created.dwProcessId, ERROR_SUCCESS};
}

void StartedServers::EndAll() {
  for (const UniqueHandle& process : processes_) {
    // A timeout from a wait of 0 ms means that the process is still running. TerminateProcess
    // returns before the process is gone, hence the second, bounded wait.
    if (win32.WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
      win32.TerminateProcess(process.Get(), 1);
      win32.WaitForSingleObject(process.Get(), kEndWaitMs);
    }
  }
  // Closes the handles and leaves the list empty, so a second call, such as the destructor's,
  // finds nothing to do.
  processes_.clear();
}

PipeWait WaitForPipe(const std::wstring& pipe_name, HANDLE process, DWORD extra_ms) {
  PipeWait wait;
  const ULONGLONG start = win32.GetTickCount64();
  for (;;) {
    // A wait of 1 ms takes no instance; only a missing pipe fails with 2.
    const bool exists =
        win32.WaitNamedPipeW(pipe_name.c_str(), 1) || win32.GetLastError() != ERROR_FILE_NOT_FOUND;
    wait.elapsed_ms = win32.GetTickCount64() - start;
    if (exists) {
      wait.appeared = true;
      wait.client_finds_it_ms = FirstClientCallAtOrAfter(wait.elapsed_ms);
      wait.within_schedule = wait.client_finds_it_ms >= 0;
      return wait;
    }
    if (wait.elapsed_ms >= kSchedulePausesMs + extra_ms) return wait;
    // The pause between looks is a wait for the server's end.
    if (win32.WaitForSingleObject(process, kLookEveryMs) == WAIT_OBJECT_0) {
      wait.process_ended = true;
      DWORD code = 0;
      win32.GetExitCodeProcess(process, &code);
      wait.exit_code = code;
      return wait;
    }
  }
}

long long FirstClientCallAtOrAfter(ULONGLONG ms) {
  // The client calls at once after the start, then after each pause but
  // the last.
  ULONGLONG call_at = 0;
  // The pauses begin 16, 32, 64 ms, so the calls come at 0, 16, 48 and 112 ms. For ms = 20 the
  // loop passes 0 and 16 and returns 48; for ms = 48 it returns 48 as well, since a call at that
  // very moment counts.
  DWORD pause = kCallSchedule.first_pause_ms;
  for (int call = 0; call < kClientCalls; ++call) {
    if (call_at >= ms) return static_cast<long long>(call_at);
    call_at += pause;
    pause = kCallSchedule.NextPause(pause);
  }
  return -1;
}

PipeShape InspectPipe(const std::wstring& pipe_name) {
  PipeShape shape;
  ClientOpenResult open = OpenAsClient(pipe_name, 0, kClientBusyWaitMs);
  shape.open_error = open.error;
  const UniqueHandle pipe = std::move(open.pipe);
  if (!pipe) return shape;
  shape.opened = true;
  DWORD flags = 0;
  DWORD out_buffer = 0;
  DWORD in_buffer = 0;
  DWORD max_instances = 0;
  shape.info_read =
      win32.GetNamedPipeInfo(pipe.Get(), &flags, &out_buffer, &in_buffer, &max_instances) != FALSE;
  shape.out_buffer = out_buffer;
  shape.in_buffer = in_buffer;
  shape.max_instances = max_instances;
  if (shape.info_read) {
    shape.message_type = (flags & PIPE_TYPE_MESSAGE) != 0;
  } else {
    shape.info_error = win32.GetLastError();
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  shape.message_read_mode = win32.SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr) != FALSE;
  if (!shape.message_read_mode) shape.read_mode_error = win32.GetLastError();
  ULONG server = 0;
  if (win32.GetNamedPipeServerProcessId(pipe.Get(), &server)) shape.server_process_id = server;
  return shape;
}

namespace {

// The exchange on an open connection: message mode, the request, the reply.
void Converse(const UniqueHandle& pipe, const std::vector<unsigned char>& message,
              const ExchangeOptions& options, Exchange& exchange) {
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!win32.SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) {
    exchange.error = win32.GetLastError();
    exchange.end = ExchangeEnd::kNotMessageMode;
    return;
  }
  const UniqueHandle event(win32.CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) {
    exchange.error = win32.GetLastError();
    exchange.end = ExchangeEnd::kOpenFailed;
    return;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  const BOOL wrote =
      win32.WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size()), nullptr, &overlapped);
  const OverlappedResult write = FinishOverlapped(pipe.Get(), overlapped, wrote, kWriteWaitMs);
  if (!write.succeeded) {
    exchange.error = write.error;
    exchange.end = ExchangeEnd::kWriteFailed;
    return;
  }
  exchange.request_written = true;
  if (options.read_delay_ms > 0) win32.Sleep(options.read_delay_ms);

  std::vector<unsigned char> reply(kMessageBytes);
  overlapped = OVERLAPPED{};
  overlapped.hEvent = event.Get();
  const BOOL read = win32.ReadFile(pipe.Get(), reply.data(), kMessageBytes, nullptr, &overlapped);
  const OverlappedResult reply_read = FinishOverlapped(pipe.Get(), overlapped, read, options.reply_wait_ms);
  if (!reply_read.succeeded) {
    exchange.error = reply_read.error;
    exchange.end = exchange.error == WAIT_TIMEOUT      ? ExchangeEnd::kNoReply
                   : exchange.error == ERROR_MORE_DATA ? ExchangeEnd::kReplyTooLong
                                                       : ExchangeEnd::kDropped;
    return;
  }
  exchange.reading = ReadReply(reply.data(), reply_read.bytes);
  exchange.reply = exchange.reading.text;
  exchange.end = exchange.reading.IsUtf16() ? ExchangeEnd::kReplied : ExchangeEnd::kNotUtf16;
}

}  // namespace

Exchange ExchangeMessage(const std::wstring& pipe_name, const std::vector<unsigned char>& message,
                         const ExchangeOptions& options, UniqueHandle* keep_open) {
  Exchange exchange;
  ClientOpenResult open = OpenAsClient(pipe_name, FILE_FLAG_OVERLAPPED, options.busy_wait_ms);
  exchange.error = open.error;
  exchange.saw_no_pipe = open.saw_no_pipe;
  UniqueHandle pipe = std::move(open.pipe);
  if (!pipe) {
    exchange.end = exchange.error == ERROR_FILE_NOT_FOUND ? ExchangeEnd::kNoPipe
                   : exchange.error == ERROR_PIPE_BUSY    ? ExchangeEnd::kBusy
                                                          : ExchangeEnd::kOpenFailed;
    return exchange;
  }
  const ULONGLONG opened = win32.GetTickCount64();
  ULONG server = 0;
  if (win32.GetNamedPipeServerProcessId(pipe.Get(), &server)) exchange.server_process_id = server;
  if (options.own_servers != nullptr && exchange.server_process_id != 0 &&
      options.own_servers->count(exchange.server_process_id) == 0) {
    exchange.end = ExchangeEnd::kOtherServer;
  } else if (options.hang_up) {
    exchange.end = ExchangeEnd::kHungUp;
  } else {
    if (options.connected) options.connected();
    Converse(pipe, message, options, exchange);
  }
  exchange.connected_ms = win32.GetTickCount64() - opened;
  if (exchange.end == ExchangeEnd::kReplied && keep_open != nullptr) *keep_open = std::move(pipe);
  return exchange;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = win32.WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                             0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  win32.WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                            nullptr, nullptr);
  return utf8;
}

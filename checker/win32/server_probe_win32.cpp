#include "checker/win32/server_probe_win32.h"

#include <algorithm>
#include <utility>

#include "checker/win32/checker_calls_win32.h"
#include "platform/win32/overlapped_io_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/call_schedule.h"
#include "protocol/request.h"
#include "protocol/server_start.h"

namespace {

// The client's own schedule after a start, so that the checker cannot drift
// from it: its calls, and the sum of its pauses.
constexpr int kClientCalls = kCallSchedule.calls_after_start;
constexpr DWORD kSchedulePausesMs = kCallSchedule.TotalPausesMs();
static_assert(kClientCreationFlags == kServerCreationFlags, "the server is started as the client starts it");
constexpr DWORD kLatePollMs = 100;
// How long an exchange waits for a free instance, and for its write.
constexpr DWORD kBusyWaitMs = 2000;
constexpr int kBusyAttempts = 3;
constexpr DWORD kWriteWaitMs = 5000;
constexpr DWORD kEndWaitMs = 5000;

struct ClientOpenResult {
  UniqueHandle pipe;  // null when the open failed
  DWORD error = 0;    // the system's error code of the last attempt
};

// Opens the pipe as the client does; waits a bounded time for a busy one.
ClientOpenResult OpenAsClient(const std::wstring& pipe_name, DWORD flags) {
  ClientOpenResult result;
  for (int attempt = 0; attempt < kBusyAttempts; ++attempt) {
    result.pipe = UniqueHandle(
        win32.CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          flags | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    result.error = win32.GetLastError();
    if (result.pipe || result.error != ERROR_PIPE_BUSY) return result;
    win32.WaitNamedPipeW(pipe_name.c_str(), kBusyWaitMs);
  }
  return result;
}

}  // namespace

StartedServers::StartedServers() : job_(checker_win32.CreateJobObjectW(nullptr, nullptr)) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job_)
    checker_win32.SetInformationJobObject(job_.Get(), JobObjectExtendedLimitInformation, &limits,
                                          sizeof(limits));
}

StartedServers::StartResult StartedServers::Start(const std::wstring& folder,
                                                  const std::wstring& command_line) {
  // The client's form: slashes, and a slash at the end of the directory.
  std::wstring directory = folder;
  std::replace(directory.begin(), directory.end(), L'\\', L'/');
  if (directory.empty() || directory.back() != L'/') directory += L'/';
  const std::wstring application = directory + AsWide(kServerExecutableName);
  std::wstring writable = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!win32.CreateProcessW(application.c_str(), writable.data(), nullptr, nullptr, FALSE,
                            kClientCreationFlags, nullptr, directory.c_str(), &startup, &created)) {
    return {nullptr, win32.GetLastError()};
  }
  UniqueHandle process(created.hProcess);
  const UniqueHandle thread(created.hThread);
  // Where the system allows no job here, the processes are still ended by EndAll.
  if (job_) checker_win32.AssignProcessToJobObject(job_.Get(), process.Get());
  processes_.push_back(std::move(process));
  return {processes_.back().Get(), ERROR_SUCCESS};
}

void StartedServers::EndAll() {
  for (const UniqueHandle& process : processes_) {
    if (win32.WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT) {
      win32.TerminateProcess(process.Get(), 1);
      win32.WaitForSingleObject(process.Get(), kEndWaitMs);
    }
  }
  processes_.clear();
}

PipeWait WaitForPipe(const std::wstring& pipe_name, HANDLE process, DWORD extra_ms) {
  PipeWait wait;
  const ULONGLONG start = win32.GetTickCount64();
  DWORD pause = kCallSchedule.first_pause_ms;
  for (int call = 0;; ++call) {
    // A wait of 1 ms takes no instance; only a missing pipe fails with 2.
    const bool exists =
        win32.WaitNamedPipeW(pipe_name.c_str(), 1) || win32.GetLastError() != ERROR_FILE_NOT_FOUND;
    wait.elapsed_ms = win32.GetTickCount64() - start;
    if (exists) {
      wait.appeared = true;
      wait.within_schedule = call < kClientCalls;
      return wait;
    }
    if (win32.WaitForSingleObject(process, 0) == WAIT_OBJECT_0) {
      wait.process_ended = true;
      win32.GetExitCodeProcess(process, &wait.exit_code);
      return wait;
    }
    if (call >= kClientCalls && wait.elapsed_ms >= kSchedulePausesMs + extra_ms) return wait;
    if (call < kClientCalls) {
      win32.Sleep(pause);
      pause = kCallSchedule.NextPause(pause);
    } else {
      win32.Sleep(kLatePollMs);
    }
  }
}

PipeShape InspectPipe(const std::wstring& pipe_name) {
  PipeShape shape;
  ClientOpenResult open = OpenAsClient(pipe_name, 0);
  shape.open_error = open.error;
  const UniqueHandle pipe = std::move(open.pipe);
  if (!pipe) return shape;
  shape.opened = true;
  DWORD flags = 0;
  shape.info_read = checker_win32.GetNamedPipeInfo(pipe.Get(), &flags, &shape.out_buffer, &shape.in_buffer,
                                                   &shape.max_instances) != FALSE;
  if (shape.info_read) {
    shape.message_type = (flags & PIPE_TYPE_MESSAGE) != 0;
  } else {
    shape.info_error = win32.GetLastError();
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  shape.message_read_mode = win32.SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr) != FALSE;
  if (!shape.message_read_mode) shape.read_mode_error = win32.GetLastError();
  return shape;
}

Exchange ExchangeMessage(const std::wstring& pipe_name, const std::vector<unsigned char>& message,
                         DWORD read_delay_ms, DWORD reply_wait_ms) {
  Exchange exchange;
  ClientOpenResult open = OpenAsClient(pipe_name, FILE_FLAG_OVERLAPPED);
  exchange.error = open.error;
  const UniqueHandle pipe = std::move(open.pipe);
  if (!pipe) {
    exchange.end = exchange.error == ERROR_FILE_NOT_FOUND ? ExchangeEnd::kNoPipe
                   : exchange.error == ERROR_PIPE_BUSY    ? ExchangeEnd::kBusy
                                                          : ExchangeEnd::kOpenFailed;
    return exchange;
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!win32.SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) {
    exchange.error = win32.GetLastError();
    exchange.end = ExchangeEnd::kNotMessageMode;
    return exchange;
  }
  const UniqueHandle event(win32.CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!event) {
    exchange.error = win32.GetLastError();
    return exchange;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = event.Get();
  const BOOL wrote =
      win32.WriteFile(pipe.Get(), message.data(), static_cast<DWORD>(message.size()), nullptr, &overlapped);
  const OverlappedResult write = FinishOverlapped(pipe.Get(), overlapped, wrote, kWriteWaitMs);
  if (!write.succeeded) {
    exchange.error = write.error;
    exchange.end = ExchangeEnd::kWriteFailed;
    return exchange;
  }
  if (read_delay_ms > 0) win32.Sleep(read_delay_ms);

  std::u16string reply(kMessageBytes / sizeof(char16_t), u'\0');
  overlapped = OVERLAPPED{};
  overlapped.hEvent = event.Get();
  win32.ResetEvent(event.Get());
  const BOOL read = win32.ReadFile(pipe.Get(), reply.data(), kMessageBytes, nullptr, &overlapped);
  const OverlappedResult reply_read = FinishOverlapped(pipe.Get(), overlapped, read, reply_wait_ms);
  if (!reply_read.succeeded) {
    exchange.error = reply_read.error;
    exchange.end = exchange.error == WAIT_TIMEOUT      ? ExchangeEnd::kNoReply
                   : exchange.error == ERROR_MORE_DATA ? ExchangeEnd::kReplyTooLong
                                                       : ExchangeEnd::kHungUp;
    return exchange;
  }
  reply.resize(reply_read.bytes / sizeof(char16_t));
  exchange.reply = reply.substr(0, reply.find(u'\0'));
  exchange.end = ExchangeEnd::kReplied;
  return exchange;
}

std::string DescribeExchange(const Exchange& exchange, DWORD reply_wait_ms) {
  const std::string code = " (error " + std::to_string(exchange.error) + ")";
  switch (exchange.end) {
    case ExchangeEnd::kReplied:
      return "the reply \"" + Utf8(exchange.reply.substr(0, 40)) +
             (exchange.reply.size() > 40 ? "...\"" : "\"");
    case ExchangeEnd::kNoPipe:
      return "no pipe any more" + code;
    case ExchangeEnd::kBusy:
      return "every instance busy for " + std::to_string(kBusyWaitMs * kBusyAttempts) + " ms" + code;
    case ExchangeEnd::kOpenFailed:
      return "the pipe refused the client" + code;
    case ExchangeEnd::kNotMessageMode:
      return "the pipe refused PIPE_READMODE_MESSAGE, so it is not of message type" + code;
    case ExchangeEnd::kWriteFailed:
      return "the request could not be written" + code;
    case ExchangeEnd::kNoReply:
      return "no reply within " + std::to_string(reply_wait_ms) + " ms";
    case ExchangeEnd::kHungUp:
      return "the connection was closed without a reply" + code;
    case ExchangeEnd::kReplyTooLong:
      return "a reply longer than 67062 bytes" + code;
  }
  return "an unknown end";
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = checker_win32.WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                     nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(std::max(size, 0)), '\0');
  checker_win32.WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                                    nullptr, nullptr);
  return utf8;
}

std::string Utf8(const std::u16string& text) { return Utf8(std::wstring(AsWide(text.c_str()), text.size())); }

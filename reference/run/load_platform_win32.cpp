#include "reference/run/load_platform_win32.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "reference/run/load_calls_win32.h"

namespace {

constexpr DWORD kEndWaitMs = 5000;
constexpr int64_t kUsPerSecond = 1000000;

}  // namespace

Win32LoadPlatform::~Win32LoadPlatform() {
  while (!clients_.empty()) End(clients_.begin()->first);
  // What the clients started; the job's close would end it too.
  if (job_) win32.TerminateJobObject(job_.Get(), kLoadEndedExitCode);
}

bool Win32LoadPlatform::Open(uint32_t& system_error) {
  LARGE_INTEGER frequency{};
  load_win32.QueryPerformanceFrequency(&frequency);
  frequency_ = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  job_ = UniqueHandle(win32.CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (!job_ || !win32.SetInformationJobObject(job_.Get(), JobObjectExtendedLimitInformation, &limits,
                                              sizeof(limits))) {
    system_error = win32.GetLastError();
    return false;
  }
  port_ = UniqueHandle(load_win32.CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!port_) {
    system_error = win32.GetLastError();
    return false;
  }
  return true;
}

CreateOutcome Win32LoadPlatform::Create(uint32_t call, const std::u16string& program,
                                        const std::u16string& command_line) {
  std::u16string writable = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!win32.CreateProcessW(AsWide(program.c_str()), AsWide(writable.data()), nullptr, nullptr, FALSE,
                            CREATE_SUSPENDED, nullptr, nullptr, &startup, &created)) {
    return {false, win32.GetLastError()};
  }
  auto client = std::make_unique<Client>();
  client->call = call;
  client->port = port_.Get();
  client->process = {UniqueHandle(created.hProcess), UniqueHandle(created.hThread), created.dwProcessId};
  // Outside the job it could leave a server behind: it never runs.
  if (!win32.AssignProcessToJobObject(job_.Get(), created.hProcess)) {
    const DWORD error = win32.GetLastError();
    win32.TerminateProcess(created.hProcess, kLoadEndedExitCode);
    win32.WaitForSingleObject(created.hProcess, kEndWaitMs);
    return {false, error};
  }
  clients_[call] = std::move(client);
  return {true, 0};
}

void CALLBACK Win32LoadPlatform::ClientEnded(PVOID context, BOOLEAN /*timed_out*/) {
  auto* client = static_cast<Client*>(context);
  LARGE_INTEGER now{};
  load_win32.QueryPerformanceCounter(&now);
  client->ended_ticks.store(now.QuadPart);
  load_win32.PostQueuedCompletionStatus(client->port, 0, client->call, nullptr);
}

void Win32LoadPlatform::Release(uint32_t call) {
  const auto found = clients_.find(call);
  if (found == clients_.end()) return;
  Client& client = *found->second;
  // In the wait thread itself, so that the end is stamped when it is seen.
  // A client whose wait cannot be registered is seen by no one and ends at
  // its time-out.
  if (!load_win32.RegisterWaitForSingleObject(&client.wait, client.process.process.Get(), ClientEnded,
                                              &client, INFINITE,
                                              WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)) {
    client.wait = nullptr;
  }
  win32.ResumeThread(client.process.thread.Get());
  client.process.thread.Reset();
}

void Win32LoadPlatform::Unregister(Client& client) {
  if (client.wait != nullptr) load_win32.UnregisterWaitEx(client.wait, INVALID_HANDLE_VALUE);
  client.wait = nullptr;
}

std::optional<ClientEnd> Win32LoadPlatform::WaitForEnd(uint32_t timeout_ms) {
  DWORD bytes = 0;
  ULONG_PTR key = 0;
  OVERLAPPED* overlapped = nullptr;
  if (!load_win32.GetQueuedCompletionStatus(port_.Get(), &bytes, &key, &overlapped, timeout_ms)) {
    return std::nullopt;
  }
  // A client ended at its time-out may have posted its end before it was
  // forgotten: nothing to give then.
  const auto found = clients_.find(static_cast<uint32_t>(key));
  if (found == clients_.end()) return std::nullopt;
  Client& client = *found->second;
  Unregister(client);
  DWORD exit_code = 0;
  win32.GetExitCodeProcess(client.process.process.Get(), &exit_code);
  const ClientEnd end{client.call, exit_code, TicksToUs(client.ended_ticks.load())};
  clients_.erase(found);
  return end;
}

void Win32LoadPlatform::End(uint32_t call) {
  const auto found = clients_.find(call);
  if (found == clients_.end()) return;
  Client& client = *found->second;
  win32.TerminateProcess(client.process.process.Get(), kLoadEndedExitCode);
  win32.WaitForSingleObject(client.process.process.Get(), kEndWaitMs);
  Unregister(client);
  clients_.erase(found);
}

uint64_t Win32LoadPlatform::TicksToUs(int64_t ticks) const {
  if (ticks < 0) return 0;
  return static_cast<uint64_t>(ticks / frequency_ * kUsPerSecond +
                               ticks % frequency_ * kUsPerSecond / frequency_);
}

uint64_t Win32LoadPlatform::NowUs() {
  LARGE_INTEGER now{};
  load_win32.QueryPerformanceCounter(&now);
  return TicksToUs(now.QuadPart);
}

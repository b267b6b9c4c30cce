// The least a watcher can do, that vqKillPID is compared with: the same
// command line (/KILL_PID:<id> /KILL_PID_TIMEOUT:<minutes>), the same rights on
// the watched process, one wait for its end or the time-out, and then
// ExitProcess with -1, vqKillPID's code; no option store, no run-time exit.
#include <windows.h>

#include <cwchar>

namespace {

// The number after keyword in the process's command line; fallback without one.
DWORD NumberAfter(const wchar_t* keyword, DWORD fallback) {
  const wchar_t* found = std::wcsstr(GetCommandLineW(), keyword);
  return found != nullptr ? std::wcstoul(found + std::wcslen(keyword), nullptr, 10) : fallback;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  constexpr DWORD kMsPerMinute = 60000;
  const DWORD id = NumberAfter(L"/KILL_PID:", 0);
  const DWORD timeout_ms = NumberAfter(L"/KILL_PID_TIMEOUT:", 30) * kMsPerMinute;
  const HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
  if (process != nullptr) {
    if (WaitForSingleObject(process, timeout_ms) == WAIT_TIMEOUT) TerminateProcess(process, 1);
    CloseHandle(process);
  }
  ExitProcess(0xFFFFFFFF);
}

// A GUI-subsystem program, so without a console, that starts the program of
// its command line ("program" arguments...) with the creation flags and the
// start-up information with which vqPipeClient starts the server, waits for
// it (up to 10 s) and ends with its exit code: 1 when it cannot be started,
// 3 when it does not end in time.
#include <windows.h>

#include <string>

namespace {
constexpr DWORD kClientsCreationFlags =
    CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS;
constexpr DWORD kWaitMs = 10000;
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The rest of this program's own command line, after its quoted name.
  std::wstring line = GetCommandLineW();
  const std::size_t end_of_name = line[0] == L'"' ? line.find(L'"', 1) + 1 : line.find(L' ');
  if (end_of_name == std::wstring::npos || end_of_name >= line.size()) return 2;
  std::wstring command_line = line.substr(line.find_first_not_of(L' ', end_of_name));
  const std::wstring program = command_line[0] == L'"'
                                   ? command_line.substr(1, command_line.find(L'"', 1) - 1)
                                   : command_line.substr(0, command_line.find(L' '));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, kClientsCreationFlags,
                      nullptr, nullptr, &startup, &created)) {
    return 1;
  }
  CloseHandle(created.hThread);
  DWORD exit_code = 3;
  if (WaitForSingleObject(created.hProcess, kWaitMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(created.hProcess, &exit_code);
  } else {
    TerminateProcess(created.hProcess, 3);
  }
  CloseHandle(created.hProcess);
  return static_cast<int>(exit_code);
}

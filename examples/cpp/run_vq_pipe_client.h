#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// Runs the client once and returns its exit code as a signed number; nothing
// when it could not be started or did not end within timeout_ms. It waits
// for the client alone, not for the server that the client may start.
inline std::optional<int32_t> RunVqPipeClient(const std::wstring& client_path, const std::wstring& options,
                                              DWORD timeout_ms) {
  std::wstring command_line = L"\"" + client_path + L"\" " + options;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(client_path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return std::nullopt;
  }
  CloseHandle(process.hThread);
  DWORD exit_code = 0;
  const bool ended = WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0 &&
                     GetExitCodeProcess(process.hProcess, &exit_code);
  if (!ended) TerminateProcess(process.hProcess, 1);  // the client only; its server keeps running
  CloseHandle(process.hProcess);
  if (!ended) return std::nullopt;
  return static_cast<int32_t>(exit_code);  // 4294967289 becomes -7
}

// The least a server can do for the benchmark's clients, written by hand
// against the contract without the server kit: four message-type instances
// (as many as the kit makes by default), each served in a loop by a thread
// of its own with synchronous calls. Each request gets the reply "0"; EXIT
// ends the server after its reply. The reply is delivered before the
// instance is disconnected. The benchmark compares the kit's cost per call
// with this one's.
//
// Command line: the quoted "/SESSION_ID:<session>" token, after the program's
// name or without it.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kInstances = 4;
constexpr wchar_t kSessionToken[] = L"\"/SESSION_ID:";
constexpr wchar_t kExitRequest[] = L"\"/COMMAND:EXIT\"";
constexpr wchar_t kReply[] = L"0";

HANDLE CreateInstance(const std::wstring& name, DWORD first) {
  return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | first,
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, kInstances, kMessageBytes,
                          kMessageBytes, 0, nullptr);
}

DWORD WINAPI ServeInstance(void* parameter) {
  const HANDLE pipe = parameter;
  // The benchmark's requests are whole 67062-byte messages, zeros after the
  // text; one more zero unit keeps any text terminated.
  static thread_local wchar_t request[kMessageBytes / sizeof(wchar_t) + 1];
  for (;;) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) continue;
    DWORD bytes = 0;
    const BOOL read = ReadFile(pipe, request, kMessageBytes, &bytes, nullptr);
    if (read) {
      WriteFile(pipe, kReply, sizeof(kReply), &bytes, nullptr);
      const bool exit = std::wcscmp(request, kExitRequest) == 0;
      // Until the client has closed its end, so that the reply is read.
      ReadFile(pipe, request, kMessageBytes, &bytes, nullptr);
      if (exit) ExitProcess(0);
    }
    DisconnectNamedPipe(pipe);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring command_line = GetCommandLineW();
  const std::size_t token = command_line.find(kSessionToken);
  if (token == std::wstring::npos) return -7;
  const std::size_t start = token + std::wcslen(kSessionToken);
  const std::wstring name =
      L"\\\\.\\pipe\\" + command_line.substr(start, command_line.find(L'"', start) - start);
  const HANDLE first = CreateInstance(name, FILE_FLAG_FIRST_PIPE_INSTANCE);
  if (first == INVALID_HANDLE_VALUE) return -11;
  for (DWORD i = 1; i < kInstances; ++i) {
    const HANDLE instance = CreateInstance(name, 0);
    if (instance != INVALID_HANDLE_VALUE)
      CloseHandle(CreateThread(nullptr, 0, &ServeInstance, instance, 0, nullptr));
  }
  return static_cast<int>(ServeInstance(first));
}

// A vqPipeServer.exe that breaks one rule of the contract, for the checker's
// tests; built once per fault (see CMakeLists.txt):
//   BROKEN_BYTE_MODE       1: a byte-type pipe
//   BROKEN_PIPE_DELAY_MS   how long after its start the pipe is created
//   BROKEN_REPLY           0: "0"; 1: no reply at all (the connection is
//                          held); 2: a reply that is no number
//   BROKEN_DIES_ON_CLIENT  n > 0: the process ends when its n-th client connects
// Otherwise it serves each client on a thread of its own, with the next
// instance already waiting, and never ends by itself before its lifetime.
#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"

#ifndef BROKEN_BYTE_MODE
#error "BROKEN_BYTE_MODE, BROKEN_PIPE_DELAY_MS, BROKEN_REPLY and BROKEN_DIES_ON_CLIENT select the fault"
#endif

namespace {

constexpr DWORD kMessageBytes = 67062;
// A test server left behind ends by itself.
constexpr DWORD kLifetimeMs = 60000;
constexpr wchar_t kSessionKeyword[] = L"\"/SESSION_ID:";

DWORD WINAPI EndAfterLifetime(void*) {
  Sleep(kLifetimeMs);
  ExitProcess(0);
}

HANDLE CreateInstance(const std::wstring& pipe_name, bool first) {
  const DWORD mode =
      BROKEN_BYTE_MODE ? PIPE_TYPE_BYTE | PIPE_READMODE_BYTE : PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE;
  return CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                          mode | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES, kMessageBytes, kMessageBytes, 0,
                          nullptr);
}

DWORD WINAPI Serve(void* parameter) {
  const UniqueHandle pipe(static_cast<HANDLE>(parameter));
  std::string request(kMessageBytes, '\0');
  DWORD read = 0;
  if (!ReadFile(pipe.Get(), request.data(), kMessageBytes, &read, nullptr) &&
      GetLastError() != ERROR_MORE_DATA) {
    return 0;
  }
  if (BROKEN_REPLY == 1) {
    Sleep(kLifetimeMs);
    return 0;
  }
  const std::wstring reply = BROKEN_REPLY == 2 ? std::wstring(L"done") : std::wstring(L"0", 2);
  DWORD written = 0;
  WriteFile(pipe.Get(), reply.data(), static_cast<DWORD>(reply.size() * sizeof(wchar_t)), &written, nullptr);
  // Until the client has closed its end, so that the reply is read.
  while (ReadFile(pipe.Get(), request.data(), kMessageBytes, &read, nullptr) ||
         GetLastError() == ERROR_MORE_DATA) {
  }
  DisconnectNamedPipe(pipe.Get());
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const UniqueHandle watchdog(CreateThread(nullptr, 0, &EndAfterLifetime, nullptr, 0, nullptr));
  if (!watchdog) return 1;
  const std::wstring command_line = GetCommandLineW();
  if (command_line.rfind(kSessionKeyword, 0) != 0) return -7;
  const std::size_t end = command_line.find(L'"', 1);
  const std::size_t start = std::wstring(kSessionKeyword).size();
  const std::wstring pipe_name = L"\\\\.\\pipe\\" + command_line.substr(start, end - start);
  if (BROKEN_PIPE_DELAY_MS > 0) Sleep(BROKEN_PIPE_DELAY_MS);

  // The waiting instance passes to its serving thread, which owns it.
  HANDLE waiting = CreateInstance(pipe_name, true);
  if (waiting == INVALID_HANDLE_VALUE) return -11;
  for (int clients = 1;; ++clients) {
    if (!ConnectNamedPipe(waiting, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      DisconnectNamedPipe(waiting);
      continue;
    }
    if (BROKEN_DIES_ON_CLIENT > 0 && clients == BROKEN_DIES_ON_CLIENT) ExitProcess(3);
    HANDLE serving = waiting;
    waiting = CreateInstance(pipe_name, false);
    const UniqueHandle thread(CreateThread(nullptr, 0, &Serve, serving, 0, nullptr));
    if (!thread) CloseHandle(serving);
    if (waiting == INVALID_HANDLE_VALUE) return 1;
  }
}

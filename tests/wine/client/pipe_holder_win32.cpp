// A test program that creates a session's pipe in the ways vq_run --session
// must see through:
//   vq_pipe_holder SESSION serve REPLY   serves the pipe itself: answers one
//                                        request with REPLY (or one client
//                                        that hangs up without one), then ends
//   vq_pipe_holder SESSION hand-over     creates the pipe, hands it on to a
//                                        child of its own (inherited) and ends
//                                        at once: the pipe's creator is gone
//                                        while the child serves it
// Exits 0 when it did its part, 1 otherwise. It ends by itself after 30 s.
#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

namespace {

constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kLifetimeMs = 30000;

DWORD WINAPI EndAfterLifetime(void*) {
  Sleep(kLifetimeMs);
  ExitProcess(2);
}

UniqueHandle CreatePipe(const std::wstring& session, bool inheritable) {
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, inheritable ? TRUE : FALSE};
  return UniqueHandle(CreateNamedPipeW((L"\\\\.\\pipe\\" + session).c_str(),
                                       PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                       kMessageBytes, kMessageBytes, 0, &attributes));
}

// Waits for one client; answers its request with reply when it sends one;
// returns once the client has hung up.
int ServeOneClient(HANDLE pipe, const std::wstring& reply) {
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
  std::vector<char> request(kMessageBytes);
  DWORD read = 0;
  if (ReadFile(pipe, request.data(), kMessageBytes, &read, nullptr)) {
    DWORD written = 0;
    WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size() * sizeof(wchar_t)), &written, nullptr);
    // The reply is lost if the instance is disconnected before the client has read it.
    ReadFile(pipe, request.data(), kMessageBytes, &read, nullptr);
  }
  return 0;
}

int HandOver(const std::wstring& session, const wchar_t* own_path) {
  UniqueHandle pipe = CreatePipe(session, true);
  if (!pipe) return 1;
  std::wstring command_line = L"\"" + std::wstring(own_path) + L"\" " + session + L" held " +
                              std::to_wstring(reinterpret_cast<ULONG_PTR>(pipe.Get()));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(own_path, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &created)) {
    return 1;
  }
  CloseHandle(created.hThread);
  CloseHandle(created.hProcess);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  CloseHandle(CreateThread(nullptr, 0, &EndAfterLifetime, nullptr, 0, nullptr));
  if (argc < 3) return 1;
  const std::wstring session = argv[1];
  const std::wstring mode = argv[2];
  if (mode == L"serve" && argc == 4) {
    UniqueHandle pipe = CreatePipe(session, false);
    return pipe ? ServeOneClient(pipe.Get(), argv[3]) : 1;
  }
  if (mode == L"hand-over" && argc == 3) return HandOver(session, argv[0]);
  if (mode == L"held" && argc == 4) {
    UniqueHandle pipe(reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::wcstoull(argv[3], nullptr, 10))));
    return ServeOneClient(pipe.Get(), L"0");
  }
  return 1;
}

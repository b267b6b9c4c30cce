/*
 * Builds request messages of one fixed size, sends each over a session's named pipe in a single
 * blocking call and reads the reply as a decimal number. Waiting for a server is that same call
 * repeated until one succeeds or the time is up.
 */
#include "bench/pipe_message_win32.h"

#include <algorithm>
#include <cwchar>

namespace {
constexpr DWORD kPipeTimeoutMs = 1000;
constexpr DWORD kRetryMs = 10;
}  // namespace

std::string RequestMessage(const std::wstring& text) {
  std::string message(kBenchMessageBytes, '\0');
  const char* bytes = reinterpret_cast<const char*>(text.data());
  // text may hold at most 33531 units: at two bytes each they fill the 67062 bytes that message
  // has.
  std::copy(bytes, bytes + text.size() * sizeof(wchar_t), message.begin());
  return message;
}

bool CallSessionPipe(const std::wstring& session, const std::string& message, long* reply) {
  // One unit more than a full reply can fill, so that wcstol still finds a terminating zero.
  std::wstring reply_text(kBenchMessageBytes / sizeof(wchar_t) + 1, L'\0');
  std::string request = message;
  DWORD bytes_read = 0;
  const std::wstring pipe = L"\\\\.\\pipe\\" + session;
  if (CallNamedPipeW(pipe.c_str(), request.data(), static_cast<DWORD>(request.size()), reply_text.data(),
                     kBenchMessageBytes, &bytes_read, kPipeTimeoutMs) != TRUE) {
    return false;
  }
  *reply = std::wcstol(reply_text.c_str(), nullptr, 10);
  return true;
}

bool WaitForServer(const std::wstring& session, DWORD timeout_ms) {
  const std::string no_op = RequestMessage(L"\"/COMMAND:NO_OP\"");
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    long reply = -1;
    if (CallSessionPipe(session, no_op, &reply)) return reply == 0;
    if (GetTickCount64() - start >= timeout_ms) return false;
    Sleep(kRetryMs);
  }
}

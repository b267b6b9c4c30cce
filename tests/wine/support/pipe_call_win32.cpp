#include "tests/wine/support/pipe_call_win32.h"

#include <windows.h>

#include <string_view>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "protocol/request.h"
#include "protocol/session.h"

namespace {

constexpr DWORD kCallTimeoutMs = 1000;

}  // namespace

std::wstring UniqueSession(const std::wstring& base) { return base + std::to_wstring(GetCurrentProcessId()); }

std::wstring SessionPipeName(const std::wstring& session) {
  return AsWide(MakePipeName(std::u16string_view(AsUtf16(session.c_str()), session.size())).c_str());
}

std::string RequestMessage(const std::wstring& text) {
  const std::vector<unsigned char> message =
      EncodeRequestMessage(std::u16string_view(AsUtf16(text.c_str()), text.size()));
  return std::string(message.begin(), message.end());
}

bool CallSessionPipe(const std::wstring& session, const std::string& message, std::wstring& reply) {
  // One unit more than the call is told of: a reply that fills kMessageBytes still has a zero
  // after it, where the assign below stops.
  std::string reply_bytes(kMessageBytes + sizeof(wchar_t), '\0');
  DWORD read = 0;
  std::string request = message;
  if (!CallNamedPipeW(SessionPipeName(session).c_str(), request.data(), static_cast<DWORD>(request.size()),
                      reply_bytes.data(), kMessageBytes, &read, kCallTimeoutMs)) {
    return false;
  }
  reply.assign(reinterpret_cast<const wchar_t*>(reply_bytes.data()));
  return true;
}

bool WaitForPipeInstances(const std::wstring& session, unsigned instances, unsigned timeout_ms) {
  constexpr DWORD kLookEveryMs = 10;
  const std::wstring pipe = SessionPipeName(session);
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const UniqueHandle client(
        CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD current = 0;
    // The count can be read only through an open client end, so a look while no instance is free
    // fails and is tried again.
    if (client && GetNamedPipeHandleStateW(client.Get(), nullptr, &current, nullptr, nullptr, nullptr, 0) &&
        current >= instances) {
      return true;
    }
    if (GetTickCount64() - start >= timeout_ms) return false;
    Sleep(kLookEveryMs);
  }
}

// The least a client can do for one NO_OP request: the same pipe call as
// vqPipeClient, with the same 67062-byte message (the text, then zeros) and the
// same 1000 ms time-out, and nothing else: no options, mutexes or logging. It
// ends by ExitProcess, not through the run-time's exit. The benchmark compares
// the real client's whole run with this one's.
#include <windows.h>

#include <cwchar>

namespace {

constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kMessageUnits = kMessageBytes / sizeof(wchar_t);
constexpr DWORD kPipeTimeoutMs = 1000;
constexpr wchar_t kPipeName[] = L"\\\\.\\pipe\\BENCH";
constexpr wchar_t kRequestText[] = L"\"/COMMAND:NO_OP\"";

// Zero from the start; the reply's room is followed by one more zero unit, so
// that its text is always terminated.
wchar_t request[kMessageUnits];
wchar_t reply[kMessageUnits + 1];

}  // namespace

// The reply's number, as the client ends with; -1 when the call failed.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::wmemcpy(request, kRequestText, std::wcslen(kRequestText));
  DWORD bytes_read = 0;
  const bool called = CallNamedPipeW(kPipeName, request, kMessageBytes, reply, kMessageBytes, &bytes_read,
                                     kPipeTimeoutMs) == TRUE;
  ExitProcess(called ? static_cast<UINT>(std::wcstol(reply, nullptr, 10)) : 0xFFFFFFFF);
}

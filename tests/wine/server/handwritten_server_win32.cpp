// A vqPipeServer.exe written by hand from docs/server-contract.md alone,
// without the server kit, as the product's server team would write one: the
// checker must pass it. Each HW_* definition (see CMakeLists.txt) turns it
// into a variant with one mistake such a team makes, which the checker must
// fail. Without any, it is the correct server:
//   - it reads /SESSION_ID: from its command line up to the closing quote;
//   - the first of its HW_INSTANCES message-type instances is created with
//     FILE_FLAG_FIRST_PIPE_INSTANCE, and it ends with -11 when that fails;
//   - each instance is served by a thread of its own: connect, read the
//     request, reply, wait (bounded) for the client to close, disconnect,
//     connect again;
//   - NO_OP gets 0, GET_PROCESS_ID its process id, EXIT gets 0 and ends the server once its client has
//     gone: each instance finishes the client it has (one that connects
//     meanwhile is served) and then closes, and the process ends when all
//     have; a request without /COMMAND: gets -2, any other -23;
//   - every wait on a client is bounded, and a server left behind by a test
//     ends by itself after a minute.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

#ifndef HW_INSTANCES
#error "the CMakeLists.txt of this folder gives every HW_* definition"
#endif

constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kRequestReadMs = 5000;
constexpr DWORD kLifetimeMs = 60000;
constexpr wchar_t kSessionToken[] = L"\"/SESSION_ID:";
constexpr wchar_t kCommandToken[] = L"\"/COMMAND:";

std::wstring pipe_name;
HANDLE server_ends = nullptr;            // set once EXIT has been answered and its client has gone
std::atomic<bool> ending{false};         // the same, read without a call
std::atomic<bool> exit_answered{false};  // EXIT has been answered
std::atomic<int> clients{0};
std::atomic<int> being_served{0};  // clients taken in and not yet let go, but for those dropped

// The session's pipe name from the command line, or empty.
std::wstring PipeNameFromCommandLine() {
  const std::wstring line = GetCommandLineW();
  if (line.rfind(kSessionToken, 0) != 0) return std::wstring();
  const std::size_t start = std::wstring(kSessionToken).size();
  const std::size_t end = HW_WHOLE_SESSION ? line.size() - 1 : line.find(L'"', start);
  if (end == std::wstring::npos || end <= start) return std::wstring();
  return L"\\\\.\\pipe\\" + line.substr(start, end - start);
}

// With HW_OTHER_OWNER, a descriptor that names another account
// (LocalService) as the pipe's owner, as a process of that account would
// have it; otherwise the system's default security.
SECURITY_ATTRIBUTES* Security() {
  if (!HW_OTHER_OWNER) return nullptr;
  static BYTE owner[SECURITY_MAX_SID_SIZE];
  static SECURITY_DESCRIPTOR descriptor;
  static SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
  DWORD size = sizeof(owner);
  CreateWellKnownSid(WinLocalServiceSid, nullptr, owner, &size);
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  return &attributes;
}

HANDLE CreateInstance(bool first) {
  const DWORD type =
      HW_BYTE_MODE ? PIPE_TYPE_BYTE | PIPE_READMODE_BYTE : PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE;
  const DWORD first_flag = first && !HW_NO_FIRST_INSTANCE ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0;
  const DWORD instances = HW_NO_FIRST_INSTANCE ? PIPE_UNLIMITED_INSTANCES : HW_INSTANCES;
  return CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | first_flag,
                          type | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, instances, kMessageBytes,
                          kMessageBytes, 0, Security());
}

// Finishes an overlapped operation within timeout_ms; false when it failed
// or ran out (then it is cancelled). bytes gets its count.
bool Finish(HANDLE pipe, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms, DWORD& bytes) {
  if (!started && GetLastError() != ERROR_IO_PENDING) {
    if (GetLastError() == ERROR_MORE_DATA) GetOverlappedResult(pipe, &overlapped, &bytes, FALSE);
    return false;
  }
  if (WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
    CancelIo(pipe);
    GetOverlappedResult(pipe, &overlapped, &bytes, TRUE);
    SetLastError(WAIT_TIMEOUT);
    return false;
  }
  return GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) != FALSE;
}

bool Read(HANDLE pipe, HANDLE event, std::vector<wchar_t>& buffer, DWORD timeout_ms, DWORD& bytes) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  const BOOL started = ReadFile(pipe, buffer.data(), kMessageBytes, nullptr, &overlapped);
  return Finish(pipe, overlapped, started, timeout_ms, bytes);
}

enum class Connection { kClient, kEnding, kFailed };

// Counts a client in; the variant that dies on its n-th client dies here.
// The one of HW_CRASHES_ON_CLIENT ends as Windows ends a process that
// crashed, with the exception's code as its exit code, without the crash
// handling that the system (or Wine's debugger) would start.
Connection Counted(Connection connection) {
  const int client = ++clients;
  if (HW_DIES_ON_CLIENT > 0 && client == HW_DIES_ON_CLIENT) ExitProcess(3);
  if (HW_CRASHES_ON_CLIENT > 0 && client == HW_CRASHES_ON_CLIENT)
    TerminateProcess(GetCurrentProcess(), 0xC0000005);
  return connection;
}

// Waits for a client, or for the server's end.
Connection Connect(HANDLE pipe, HANDLE event) {
  if (ending) return Connection::kEnding;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  if (ConnectNamedPipe(pipe, &overlapped) || GetLastError() == ERROR_PIPE_CONNECTED) {
    return Counted(Connection::kClient);
  }
  if (GetLastError() == ERROR_NO_DATA) {
    // A client that came and went before it was seen.
    Counted(Connection::kClient);
    DisconnectNamedPipe(pipe);
    return Connect(pipe, event);
  }
  if (GetLastError() != ERROR_IO_PENDING) return Connection::kFailed;
  const HANDLE waits[] = {event, server_ends};
  DWORD bytes = 0;
  if (WaitForMultipleObjects(2, waits, FALSE, kLifetimeMs) != WAIT_OBJECT_0) {
    CancelIo(pipe);
    // A client that connected in the meantime is still served.
    return GetOverlappedResult(pipe, &overlapped, &bytes, TRUE) ? Counted(Connection::kClient)
                                                                : Connection::kEnding;
  }
  return GetOverlappedResult(pipe, &overlapped, &bytes, FALSE) ? Counted(Connection::kClient)
                                                               : Connection::kFailed;
}

// The reply to a request text: the value of its /COMMAND: token.
int Answer(const std::wstring& text, bool& ends) {
  const std::size_t token = text.find(kCommandToken);
  if (token == std::wstring::npos) return -2;
  const std::size_t start = token + std::wstring(kCommandToken).size();
  const std::wstring command = text.substr(start, text.find(L'"', start) - start);
  if (command == L"NO_OP") return 0;
  if (command == L"GET_PROCESS_ID") return static_cast<int>(GetCurrentProcessId());
  ends = command == L"EXIT";
  return ends ? 0 : -23;
}

enum class Served { kNext, kEndInstance };

// One connected client: its request, the reply, and the wait for it to go.
Served ServeClient(HANDLE pipe, HANDLE event, std::vector<wchar_t>& buffer) {
  if (HW_DROPS_CLIENTS_AFTER_EXIT && exit_answered) {
    // The end has begun: the client is taken but never served.
    Sleep(kLifetimeMs);
    return Served::kEndInstance;
  }
  struct BeingServed {
    BeingServed() { ++being_served; }
    ~BeingServed() { --being_served; }
    BeingServed(const BeingServed&) = delete;
    BeingServed& operator=(const BeingServed&) = delete;
  } served;
  DWORD bytes = 0;
  std::fill(buffer.begin(), buffer.end(), L'\0');
  if (!Read(pipe, event, buffer, kRequestReadMs, bytes)) {
    if (GetLastError() == ERROR_MORE_DATA) {
      while (!Read(pipe, event, buffer, kRequestReadMs, bytes) && GetLastError() == ERROR_MORE_DATA) {
      }
    } else if (HW_ENDS_INSTANCE_ON_HANG_UP) {
      return Served::kEndInstance;
    } else {
      return Served::kNext;  // no request came: nobody to answer
    }
  }
  bool ends = false;
  const int code = Answer(std::wstring(buffer.data()), ends);
  if (HW_REPLY == 1) {
    Sleep(kLifetimeMs);  // never answers
    return Served::kEndInstance;
  }
  // The mistake: the end decided, the process goes without a reply.
  if (ends && HW_EXIT_WITHOUT_REPLY) ExitProcess(0);
  const std::wstring reply = HW_REPLY == 2 ? std::wstring(L"done") : std::to_wstring(code);
  if (ends) exit_answered = true;
  OVERLAPPED overlapped{};
  overlapped.hEvent = event;
  // The mistake of HW_REPLY 3: 8-bit text and its zero, as a char string.
  const std::string narrow = std::to_string(code);
  const BOOL written =
      HW_REPLY == 3
          ? WriteFile(pipe, narrow.c_str(), static_cast<DWORD>(narrow.size() + 1), nullptr, &overlapped)
          : WriteFile(pipe, reply.c_str(), static_cast<DWORD>((reply.size() + 1) * sizeof(wchar_t)), nullptr,
                      &overlapped);
  if (!Finish(pipe, overlapped, written, kRequestReadMs, bytes)) return Served::kNext;
  if (!HW_DISCONNECTS_AT_ONCE) {
    // DisconnectNamedPipe would throw away an unread reply: wait until the
    // client has closed its end (the read fails with a broken pipe).
    while (Read(pipe, event, buffer, HW_DELIVERY_MS, bytes) || GetLastError() == ERROR_MORE_DATA) {
    }
    if (GetLastError() == WAIT_TIMEOUT && HW_ENDS_INSTANCE_ON_SLOW_READER) return Served::kEndInstance;
  }
  // The mistake of HW_IDLE_ZERO: no time without clients is allowed, so the
  // server ends by itself after the first client it serves.
  if (HW_IDLE_ZERO) ends = true;
  if (ends && !HW_STAYS_AFTER_EXIT) {
    if (HW_DROPS_CLIENTS_AFTER_EXIT) Sleep(500);
    ending = true;
    SetEvent(server_ends);
  }
  return Served::kNext;
}

DWORD WINAPI ServeInstance(void* parameter) {
  HANDLE pipe = parameter;
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<wchar_t> buffer(kMessageBytes / sizeof(wchar_t) + 1);
  while (Connect(pipe, event) == Connection::kClient) {
    if (ServeClient(pipe, event, buffer) == Served::kEndInstance) break;
    DisconnectNamedPipe(pipe);
    static std::atomic<int> reopen_count{0};
    if (HW_REOPENS > 0 && ++reopen_count % HW_REOPENS == 0) {
      // The mistake: a new instance for each client (or for each
      // HW_REOPENS-th) leaves the pipe missing in between.
      CloseHandle(pipe);
      pipe = CreateInstance(false);
      if (pipe == INVALID_HANDLE_VALUE) return 1;
    }
  }
  // Closed at once, so that no client is taken that nobody serves.
  CloseHandle(pipe);
  return 0;
}

// The mistake of HW_SERVES_FROM_CHILD: the process the client started
// leaves the pipe to another, here a copy of itself, and only waits.
constexpr wchar_t kChildToken[] = L"\"/HW_CHILD:1\"";

int ServeFromChild() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring line = std::wstring(GetCommandLineW()) + kChildToken;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(path, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
    return -10;
  CloseHandle(child.hThread);
  WaitForSingleObject(child.hProcess, kLifetimeMs);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  return static_cast<int>(code);
}

// True for the first process of this program in the session: it holds a
// named event of the session from then on, which a second finds there. Only
// the first is late with its pipe; a second would find the pipe taken after
// the delay as it does at once, and the checker would wait the delay out again.
bool FirstOfItsSession() {
  std::wstring session = pipe_name.substr(std::wstring(L"\\\\.\\pipe\\").size());
  std::replace(session.begin(), session.end(), L'\\', L'_');
  CreateEventW(nullptr, TRUE, FALSE, (L"Local\\vq_handwritten_late_" + session).c_str());
  return GetLastError() != ERROR_ALREADY_EXISTS;
}

int Serve() {
  // The mistake of HW_START_STATUS: the process never runs, as when the
  // loader misses a DLL (0xC0000135) and ends it with its status.
  if (HW_START_STATUS != 0) TerminateProcess(GetCurrentProcess(), HW_START_STATUS);
  if (HW_SERVES_FROM_CHILD && std::wstring(GetCommandLineW()).find(kChildToken) == std::wstring::npos) {
    return ServeFromChild();
  }
  pipe_name = PipeNameFromCommandLine();
  if (pipe_name.empty()) return -7;
  if (HW_PIPE_DELAY_MS > 0 && FirstOfItsSession()) Sleep(HW_PIPE_DELAY_MS);
  server_ends = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE first = CreateInstance(true);
  if (first == INVALID_HANDLE_VALUE) {
    if (HW_STAYS_WHEN_SECOND) Sleep(kLifetimeMs);
    return -11;
  }
  std::vector<HANDLE> threads = {CreateThread(nullptr, 0, &ServeInstance, first, 0, nullptr)};
  for (int i = 1; i < HW_INSTANCES; ++i) {
    const HANDLE instance = CreateInstance(false);
    if (instance != INVALID_HANDLE_VALUE)
      threads.push_back(CreateThread(nullptr, 0, &ServeInstance, instance, 0, nullptr));
  }
  WaitForSingleObject(server_ends, kLifetimeMs);
  // The variant that drops the clients after EXIT still serves those it took
  // in before (its threads that drop clients are not waited for): it ends
  // once they are done, however slowly a loaded machine lets them finish.
  if (HW_DROPS_CLIENTS_AFTER_EXIT) {
    for (int tries = 0; tries < 1000 && being_served > 0; ++tries) Sleep(10);
  }
  // Every instance finishes its client first (the mistake: it ends under them).
  if (!HW_DROPS_CLIENTS_AFTER_EXIT && !HW_ENDS_UNDER_CLIENTS)
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, kRequestReadMs * 2);
  return 0;
}

}  // namespace

#if HW_CONSOLE
int wmain() { return Serve(); }
#else
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return Serve(); }
#endif

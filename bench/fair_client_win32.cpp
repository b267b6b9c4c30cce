// The least a client can do that does all the work the client's contract
// asks of one NO_OP run, each step in the smallest way and in vqPipeClient's
// order: the logging library beside it loaded when there is one (without the
// system's error box), the session's run guard (the named mutex, created
// inheritable, waited for without a time-out), the pipe opened at
// identification level and its owner checked before anything is written to
// it, the request in message mode (one TransactNamedPipe of the 67062-byte
// message), the guard released and closed, the library freed, and
// ExitProcess with the reply's number. The benchmark compares vqPipeClient's
// whole run with this one's: what it costs above this is its own.
//
// Command line: /SESSION_ID:<session> somewhere in it, the value up to the
// next blank or quote, taken as it is (the client upper-cases it; the
// benchmark's is upper-case already).
#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <iterator>

// The native functions the client reads the owner with, declared as it
// declares them (ntdll.dll's: the advapi32.dll wrappers would cost their
// load); called here directly, not through the client's table.
#include "platform/win32/pipe_owner_calls_win32.h"

namespace {

constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kMessageUnits = kMessageBytes / sizeof(wchar_t);
constexpr DWORD kPipeTimeoutMs = 1000;
// The longest pipe name Windows accepts, less "\\.\pipe\": the longest session value.
constexpr DWORD kLongestSessionUnits = 256 - 9;
constexpr wchar_t kSessionKeyword[] = L"/SESSION_ID:";
constexpr wchar_t kPipePrefix[] = L"\\\\.\\pipe\\";
constexpr wchar_t kRequestText[] = L"\"/COMMAND:NO_OP\"";
constexpr UINT kFailed = 0xFFFFFFFF;

// Zero from the start; the reply's room is followed by one more zero unit, so
// that its text is always terminated.
wchar_t request[kMessageUnits];
wchar_t reply[kMessageUnits + 1];
wchar_t session[kLongestSessionUnits + 1];
wchar_t pipe_name[std::size(kPipePrefix) + kLongestSessionUnits];

// A SID of the NT authority with up to two sub-authorities, as laid out.
struct SmallSid {
  BYTE revision;
  BYTE sub_authority_count;
  BYTE authority[6];
  DWORD sub_authority[2];
};
SmallSid local_system{SID_REVISION, 1, {0, 0, 0, 0, 0, 5}, {SECURITY_LOCAL_SYSTEM_RID, 0}};
SmallSid administrators{
    SID_REVISION, 2, {0, 0, 0, 0, 0, 5}, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}};

struct TokenUserBuffer {
  union {
    TOKEN_USER user;
    BYTE bytes[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
  };
};

bool ReadUser(HANDLE process, TokenUserBuffer& user) {
  HANDLE token = nullptr;
  if (NtOpenProcessToken(process, TOKEN_QUERY, &token) < 0) return false;
  ULONG needed = 0;
  const bool read = NtQueryInformationToken(token, TokenUser, user.bytes, sizeof(user.bytes), &needed) >= 0;
  CloseHandle(token);
  return read;
}

// The owner of the pipe's descriptor, or where the system keeps none the
// serving process's user, is this process's user, LocalSystem or the
// Administrators group.
bool OwnerTrusted(HANDLE pipe) {
  BYTE descriptor[256];
  ULONG needed = 0;
  PSID owner = nullptr;
  BOOLEAN defaulted = FALSE;
  if (NtQuerySecurityObject(pipe, OWNER_SECURITY_INFORMATION, descriptor, sizeof(descriptor), &needed) < 0 ||
      RtlGetOwnerSecurityDescriptor(descriptor, &owner, &defaulted) < 0) {
    return false;
  }
  TokenUserBuffer server;
  if (owner == nullptr) {
    ULONG server_id = 0;
    if (!GetNamedPipeServerProcessId(pipe, &server_id)) return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, server_id);
    if (process == nullptr) return false;
    const bool read = ReadUser(process, server);
    CloseHandle(process);
    if (!read) return false;
    owner = server.user.User.Sid;
  }
  TokenUserBuffer own;
  if (!ReadUser(GetCurrentProcess(), own)) return false;
  return RtlEqualSid(owner, own.user.User.Sid) || RtlEqualSid(owner, &local_system) ||
         RtlEqualSid(owner, &administrators);
}

HANDLE OpenPipe() {
  return CreateFileW(pipe_name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                     SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

// The reply's number; kFailed when the call failed or the owner was refused.
UINT CallPipe() {
  HANDLE pipe = OpenPipe();
  if (pipe == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(pipe_name, kPipeTimeoutMs)) return kFailed;
    pipe = OpenPipe();
    if (pipe == INVALID_HANDLE_VALUE) return kFailed;
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  DWORD bytes_read = 0;
  const bool replied =
      OwnerTrusted(pipe) && SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr) &&
      TransactNamedPipe(pipe, request, kMessageBytes, reply, kMessageBytes, &bytes_read, nullptr);
  CloseHandle(pipe);
  return replied ? static_cast<UINT>(std::wcstol(reply, nullptr, 10)) : kFailed;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  DWORD previous_mode = 0;
  SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode);
  const HMODULE logger = LoadLibraryExW(L"vqLogger.dll", nullptr,
                                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetThreadErrorMode(previous_mode, nullptr);

  const wchar_t* value = std::wcsstr(GetCommandLineW(), kSessionKeyword);
  UINT result = kFailed;
  if (value != nullptr) {
    value += std::size(kSessionKeyword) - 1;
    const std::size_t units = std::wcscspn(value, L" \t\"");
    if (units > 0 && units <= kLongestSessionUnits) {
      std::wmemcpy(session, value, units);
      std::wmemcpy(pipe_name, kPipePrefix, std::size(kPipePrefix) - 1);
      std::wmemcpy(pipe_name + std::size(kPipePrefix) - 1, session, units);
      std::wmemcpy(request, kRequestText, std::size(kRequestText) - 1);
      SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
      const HANDLE guard = CreateMutexW(&inheritable, FALSE, session);
      if (guard != nullptr) {
        if (WaitForSingleObject(guard, INFINITE) == WAIT_OBJECT_0) {
          result = CallPipe();
          ReleaseMutex(guard);
        }
        CloseHandle(guard);
      }
    }
  }

  if (logger != nullptr) FreeLibrary(logger);
  ExitProcess(result);
}

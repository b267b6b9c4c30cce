#include "reference/run/session_query_win32.h"

#include <windows.h>

#include <string>

#include "options/option_lookup.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/session.h"
#include "reference/run/load_calls_win32.h"
#include "reference/run/printable_text.h"
#include "reference/run/run_arguments.h"
#include "reference/run/server_process_text.h"

namespace {

// How long to wait for a free instance of a busy pipe before saying so.
constexpr DWORD kBusyWaitMs = 2000;

void PrintRunGuard(const std::u16string& session, std::FILE* out) {
  UniqueHandle guard(load_win32.OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, AsWide(session.c_str())));
  if (!guard) {
    const DWORD error = win32.GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
      std::fprintf(out, "run guard: none (no client of the session is running)\n");
    } else {
      std::fprintf(out, "run guard: cannot be opened (system error %lu: %s)\n", error,
                   error == ERROR_ACCESS_DENIED ? "another user's or an elevated client's" : "see the code");
    }
    return;
  }
  switch (win32.WaitForSingleObject(guard.Get(), 0)) {
    case WAIT_TIMEOUT:
      std::fprintf(
          out,
          "run guard: held (a client is in its transaction; the others of the session wait behind it)\n");
      break;
    case WAIT_OBJECT_0:
      win32.ReleaseMutex(guard.Get());
      std::fprintf(out, "run guard: free (clients exist, none is in its transaction)\n");
      break;
    case WAIT_ABANDONED:
      win32.ReleaseMutex(guard.Get());
      std::fprintf(out, "run guard: abandoned (a client ended while it held the guard)\n");
      break;
    default:
      std::fprintf(out, "run guard: cannot be waited for (system error %lu)\n", win32.GetLastError());
      break;
  }
}

// An open instance of the pipe, or null with the system's code in *error.
UniqueHandle OpenPipe(const wchar_t* pipe_name, DWORD* error) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Read access is enough for the two queries. A pipe's default security
    // grants it to everyone; a server built on the kit admits only its own
    // user, SYSTEM and administrators, so another user is refused (5).
    UniqueHandle pipe(win32.CreateFileW(pipe_name, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
    if (pipe) return pipe;
    *error = win32.GetLastError();
    if (*error != ERROR_PIPE_BUSY || attempt == 1) break;
    win32.WaitNamedPipeW(pipe_name, kBusyWaitMs);
  }
  return UniqueHandle();
}

// What can be seen of the process of that id: whether it runs and its image.
ServerProcessText InspectServerProcess(DWORD process_id) {
  UniqueHandle process(win32.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, process_id));
  if (!process) {
    const DWORD error = win32.GetLastError();
    // No process has that id (any more).
    if (error == ERROR_INVALID_PARAMETER)
      return DescribeServerProcess(process_id, ServerProcessState::kEnded, {}, 0);
    return DescribeServerProcess(process_id, ServerProcessState::kNotOpened, {}, error);
  }
  // An ended process stays openable while anything holds a handle to it.
  if (win32.WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) {
    return DescribeServerProcess(process_id, ServerProcessState::kEnded, {}, 0);
  }
  std::wstring image(32768, L'\0');
  DWORD length = static_cast<DWORD>(image.size());
  if (!win32.QueryFullProcessImageNameW(process.Get(), 0, image.data(), &length)) {
    return DescribeServerProcess(process_id, ServerProcessState::kNotOpened, {}, win32.GetLastError());
  }
  return DescribeServerProcess(process_id, ServerProcessState::kRunning, ToUtf16(image.data(), length), 0);
}

int PrintServer(const wchar_t* pipe_name, std::FILE* out) {
  DWORD error = 0;
  const UniqueHandle pipe = OpenPipe(pipe_name, &error);
  if (!pipe) {
    if (error == ERROR_FILE_NOT_FOUND) {
      std::fprintf(out, "server: none (no server serves the pipe; the next client starts one)\n");
      return kRunNoServer;
    }
    if (error == ERROR_PIPE_BUSY) {
      std::fprintf(out,
                   "server: busy (a server serves the pipe, but every instance stayed in use for %lu ms:"
                   " a long request, or a server that no longer replies)\n",
                   kBusyWaitMs);
    } else if (error == ERROR_ACCESS_DENIED) {
      std::fprintf(out,
                   "server: refused (a server serves the pipe, but this user may not open it:"
                   " another user's or an elevated server)\n");
    } else {
      std::fprintf(out, "server: cannot be opened (system error %lu)\n", error);
    }
    return kRunServerNotOpened;
  }
  ULONG process_id = 0;
  if (!win32.GetNamedPipeServerProcessId(pipe.Get(), &process_id)) {
    std::fprintf(out, "server: serves the pipe; its process id cannot be read (system error %lu)\n",
                 win32.GetLastError());
    return kRunServerNotOpened;
  }
  DWORD flags = 0;
  DWORD instances = 0;
  const bool info = win32.GetNamedPipeInfo(pipe.Get(), &flags, nullptr, nullptr, &instances) != FALSE;
  std::fprintf(out, "server: process id %lu\n", process_id);
  const ServerProcessText process = InspectServerProcess(process_id);
  std::fprintf(out, "%s\n", process.line.c_str());
  if (info) {
    std::fprintf(out, "pipe type: %s\n",
                 (flags & PIPE_TYPE_MESSAGE) != 0
                     ? "message (as the client needs)"
                     : "byte (the client's calls fail: the server must use messages)");
  }
  return process.exit_code;
}

}  // namespace

int QuerySession(const std::u16string& session_value, std::FILE* out) {
  // Mutex names are case-sensitive on Windows, so the guard is found only under the upper-cased
  // value: "ab1" is looked up as "AB1".
  const std::u16string session = UpperCaseAscii(session_value);
  std::fprintf(out, "session: %s\n", Printable(session).c_str());
  const TextBlock pipe_name = BuildPipeNameForSession(session);
  if (!pipe_name) {
    std::fprintf(out, "pipe: none (the client refuses this session value with -7)\n");
    return kRunBadUsage;
  }
  std::fprintf(out, "pipe: %s\n", Printable(pipe_name.get()).c_str());
  const int result = PrintServer(AsWide(pipe_name.get()), out);
  // PrintServer has returned and closed its pipe handle by now, so the query occupies no instance
  // while it looks at the guard.
  PrintRunGuard(session, out);
  return result;
}

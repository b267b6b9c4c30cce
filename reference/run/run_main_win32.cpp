// vq_run, the integrator's diagnostic tool, a console program:
//
//   vq_run [--cwd DIR] [--timeout-ms N] [--explain] PROGRAM [ARGS...]
//   vq_run --code CODE [--terminator]
//   vq_run --session VALUE
//   vq_run --version
//
// The first form starts a program, waits for it and prints its whole 32-bit
// exit code ("exit code: <unsigned> (<signed>)"; a Linux shell under Wine sees
// only the low 8 bits); --explain adds "meaning: ..." (below), read as
// vqKillPID's when the program's file name is vqKillPID.exe.
// --code prints the meaning of an exit code given in decimal (signed or
// unsigned) or in hex (0x...), as the client's or, with --terminator, as
// vqKillPID's: a server's reply, an error of the table, vqKillPID's normal
// -1, or an exception code (a crash).
// --session prints the session's pipe, whether a server serves it and that
// server's process id, and the state of its run guard.
// Its own exit code:
//   0    the program ran and ended (its code is the one printed); --code, --version: done;
//        --session: a server serves the pipe
//   1    --session: no server serves the pipe
//   2    --session: a server serves the pipe but could not be opened (busy, or refused)
//   124  the program did not end within the time-out (default 60000 ms) and was terminated
//   125  bad usage (also a session value that the client would refuse)
//   126  the program could not be started
//   127  the program was not found
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "options/option_store.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "reference/run/exit_code_meaning.h"
#include "reference/run/session_query_win32.h"

namespace {

constexpr DWORD kDefaultTimeoutMs = 60000;
constexpr int kRan = 0;
constexpr int kTimedOut = 124;
constexpr int kBadUsage = 125;
constexpr int kCannotStart = 126;
constexpr int kNotFound = 127;

struct RunRequest {
  const wchar_t* directory = nullptr;  // null: this process's current directory
  DWORD timeout_ms = kDefaultTimeoutMs;
  bool explain = false;
  bool terminator = false;  // the program is vqKillPID
  std::wstring command_line;
};

// The program's file name, without its folder, is vqKillPID.exe.
bool IsTerminator(const wchar_t* program) {
  const wchar_t* name = program;
  for (const wchar_t* unit = program; *unit != L'\0'; ++unit) {
    if (*unit == L'\\' || *unit == L'/') name = unit + 1;
  }
  return _wcsicmp(name, L"vqKillPID.exe") == 0 || _wcsicmp(name, L"vqKillPID") == 0;
}

// An argument quoted only when it must be to stay one token: when it is
// empty or holds a blank or a tab. Nothing inside is escaped, because the
// programs of this product give backslashes and quotes no escaping meaning.
void AppendArgument(std::wstring& command_line, const wchar_t* argument) {
  if (!command_line.empty()) command_line.push_back(L' ');
  const bool quote = *argument == L'\0' || std::wcspbrk(argument, L" \t") != nullptr;
  if (quote) command_line.push_back(L'"');
  command_line += argument;
  if (quote) command_line.push_back(L'"');
}

// A whole positive decimal number that fits a DWORD below INFINITE; false otherwise.
bool ReadTimeout(const wchar_t* text, DWORD* value) {
  if (text == nullptr || *text == L'\0') return false;
  unsigned long long number = 0;
  for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
    if (*unit < L'0' || *unit > L'9') return false;
    number = number * 10 + static_cast<unsigned>(*unit - L'0');
    if (number >= INFINITE) return false;
  }
  if (number == 0) return false;
  *value = static_cast<DWORD>(number);
  return true;
}

// False, after saying why, when the arguments are not a usable request.
bool ReadArguments(int argc, wchar_t** argv, RunRequest& request) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::wstring option = argv[i];
    if (option == L"--cwd" && i + 1 < argc) {
      request.directory = argv[++i];
    } else if (option == L"--timeout-ms" && i + 1 < argc) {
      if (!ReadTimeout(argv[++i], &request.timeout_ms)) {
        std::fprintf(stderr, "vq_run: --timeout-ms needs a whole number of milliseconds above 0\n");
        return false;
      }
    } else if (option == L"--explain") {
      request.explain = true;
    } else if (option == L"--") {
      ++i;
      break;
    } else {
      break;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr,
                 "usage: vq_run [--cwd DIR] [--timeout-ms N] [--explain] PROGRAM [ARGS...]\n"
                 "       vq_run --code CODE [--terminator]\n"
                 "       vq_run --session VALUE\n"
                 "       vq_run --version\n");
    return false;
  }
  request.terminator = IsTerminator(argv[i]);
  for (; i < argc; ++i) AppendArgument(request.command_line, argv[i]);
  return true;
}

// An exit code in decimal (signed, or unsigned up to 4294967295) or in hex
// (0x...); false for anything else.
bool ReadExitCode(const wchar_t* text, uint32_t* code) {
  const bool negative = *text == L'-';
  const bool hex = !negative && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
  const wchar_t* digits = text + (negative ? 1 : hex ? 2 : 0);
  if (*digits == L'\0') return false;
  unsigned long long number = 0;
  for (const wchar_t* unit = digits; *unit != L'\0'; ++unit) {
    unsigned digit = 0;
    if (*unit >= L'0' && *unit <= L'9') {
      digit = static_cast<unsigned>(*unit - L'0');
    } else if (hex && ((*unit >= L'a' && *unit <= L'f') || (*unit >= L'A' && *unit <= L'F'))) {
      digit = static_cast<unsigned>((*unit | 0x20) - L'a' + 10);
    } else {
      return false;
    }
    number = number * (hex ? 16 : 10) + digit;
    if (number > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
  }
  *code = static_cast<uint32_t>(negative ? 0u - number : number);
  return true;
}

void PrintExitCode(uint32_t exit_code, bool explain, ExitCodeOf program) {
  std::printf("exit code: %lu (%ld)\n", static_cast<unsigned long>(exit_code),
              static_cast<long>(static_cast<int32_t>(exit_code)));
  if (explain) std::printf("meaning: %s\n", ExitCodeMeaning(exit_code, program).c_str());
  std::fflush(stdout);
}

// The forms that start no program; false when the arguments are none of them.
bool RunQuery(int argc, wchar_t** argv, int* result) {
  if (argc < 2) return false;
  const std::wstring mode = argv[1];
  if (mode == L"--version" && argc == 2) {
    std::printf("vq_run (%s) %s\n", VQ_PRODUCT_NAME, VQ_VERSION);
    *result = kRan;
  } else if (mode == L"--code" && (argc == 3 || (argc == 4 && std::wstring(argv[3]) == L"--terminator"))) {
    uint32_t code = 0;
    if (!ReadExitCode(argv[2], &code)) {
      std::fprintf(stderr, "vq_run: --code needs an exit code: -7, 4294967289 or 0xFFFFFFF9\n");
      *result = kBadUsage;
    } else {
      PrintExitCode(code, true, argc == 4 ? ExitCodeOf::kTerminator : ExitCodeOf::kClient);
      *result = kRan;
    }
  } else if (mode == L"--session" && argc == 3) {
    *result = QuerySession(argv[2], stdout);
    std::fflush(stdout);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int query_result = 0;
  if (RunQuery(argc, argv, &query_result)) return query_result;
  RunRequest request;
  if (!ReadArguments(argc, argv, request)) return kBadUsage;

  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!CreateProcessW(nullptr, request.command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      request.directory, &startup, &created)) {
    const DWORD error = GetLastError();
    std::fprintf(stderr, "vq_run: cannot start the program (system error %lu)\n", error);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kNotFound : kCannotStart;
  }
  UniqueProcessInformation process{UniqueHandle(created.hProcess), UniqueHandle(created.hThread),
                                   created.dwProcessId};

  if (WaitForSingleObject(process.process.Get(), request.timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.process.Get(), 1);
    WaitForSingleObject(process.process.Get(), request.timeout_ms);
    std::fprintf(stderr, "vq_run: the program did not end within %lu ms and was terminated\n",
                 request.timeout_ms);
    return kTimedOut;
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.process.Get(), &exit_code)) {
    std::fprintf(stderr, "vq_run: cannot read the exit code (system error %lu)\n", GetLastError());
    return kCannotStart;
  }
  PrintExitCode(exit_code, request.explain,
                request.terminator ? ExitCodeOf::kTerminator : ExitCodeOf::kClient);
  return kRan;
}

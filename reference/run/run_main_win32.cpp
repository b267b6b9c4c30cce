// vq_run, a console launcher: a Linux shell under Wine sees only the low 8
// bits of a Windows exit code, so this starts a program, waits for it and
// prints its whole 32-bit exit code.
//
//   vq_run [--cwd DIR] [--timeout-ms N] [--explain] PROGRAM [ARGS...]
//
// Prints "exit code: <unsigned> (<signed>)". --explain reads the code as a
// result of this product's programs and adds a line "meaning: ...": for 0 and
// a negative code the error table's text, for a positive one that it is no
// error (a server's answer, such as a process id).
// Its own exit code says whether the program ran, not how it ended:
//   0    the program ran and ended (its code is the one printed)
//   124  the program did not end within the time-out (default 60000 ms) and was terminated
//   125  bad usage
//   126  the program could not be started
//   127  the program was not found
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "errors/pipe_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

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
  std::wstring command_line;
};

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
    std::fprintf(stderr, "usage: vq_run [--cwd DIR] [--timeout-ms N] [--explain] PROGRAM [ARGS...]\n");
    return false;
  }
  for (; i < argc; ++i) AppendArgument(request.command_line, argv[i]);
  return true;
}

// The rendering of the code in the error table, without its leading line
// feed; positive results are no error codes, so the table has nothing to say.
std::string Meaning(int32_t code) {
  if (code > 0) return "no error code (results of 0 and above are no errors)";
  std::string text;
  std::u16string rendering;
  for (const char16_t* unit = vqPipeError::message(code, rendering); *unit != u'\0'; ++unit) {
    if (*unit == u'\n' && text.empty()) continue;
    text.push_back(*unit < 0x80 ? static_cast<char>(*unit) : '?');
  }
  return text;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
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
  const int32_t signed_code = static_cast<int32_t>(exit_code);
  std::printf("exit code: %lu (%ld)\n", exit_code, static_cast<long>(signed_code));
  if (request.explain) std::printf("meaning: %s\n", Meaning(signed_code).c_str());
  std::fflush(stdout);
  return kRan;
}

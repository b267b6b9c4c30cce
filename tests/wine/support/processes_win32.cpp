#include "tests/wine/support/processes_win32.h"

namespace {

// How often a running program's output is read.
constexpr DWORD kPollMs = 20;

std::wstring CommandLineOf(const std::wstring& program, const std::wstring& arguments) {
  return L"\"" + program + L"\" " + arguments;
}

// CreateProcessW of program with a copy of command_line, as startup says and
// inheriting handles when told so.
StartedProcess Create(const std::wstring& program, const std::wstring& command_line,
                      const std::wstring& directory, DWORD creation_flags, STARTUPINFOW& startup,
                      bool inherit_handles) {
  // A program started here inherits its caller's error mode. A test program
  // run by itself has none, and on Windows a program of it that crashes on
  // purpose (a logging library that raises, a server that dies) would then
  // wait on Windows Error Reporting's box until the test's bound: the mode
  // that vqSelfTest gives its programs, set here for the programs that a
  // test starts however it was started.
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::wstring writable = command_line;
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  StartedProcess started;
  if (CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, inherit_handles ? TRUE : FALSE,
                     creation_flags, nullptr, directory.empty() ? nullptr : directory.c_str(), &startup,
                     &created)) {
    started.info.process = UniqueHandle(created.hProcess);
    started.info.thread = UniqueHandle(created.hThread);
    started.info.process_id = created.dwProcessId;
  } else {
    started.start_error = GetLastError();
  }
  return started;
}

}  // namespace

StartedProcess StartWithCommandLine(const std::wstring& program, const std::wstring& command_line,
                                    const std::wstring& directory) {
  STARTUPINFOW startup{};
  return Create(program, command_line, directory, 0, startup, false);
}

StartedProcess StartProgram(const std::wstring& program, const std::wstring& arguments,
                            const std::wstring& directory) {
  return StartWithCommandLine(program, CommandLineOf(program, arguments), directory);
}

StartedProcess StartSuspended(const std::wstring& program, const std::wstring& arguments,
                              const std::wstring& directory) {
  STARTUPINFOW startup{};
  return Create(program, CommandLineOf(program, arguments), directory, CREATE_SUSPENDED, startup, false);
}

bool EndProcess(HANDLE process, DWORD wait_ms) {
  // The result is not needed: for a process that has already ended the call fails, yet the wait
  // below still succeeds.
  TerminateProcess(process, 1);
  return WaitForSingleObject(process, wait_ms) == WAIT_OBJECT_0;
}

bool KillProcess(DWORD process_id, DWORD wait_ms) {
  // SYNCHRONIZE is what allows EndProcess to wait on this handle.
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id));
  return process && EndProcess(process.Get(), wait_ms);
}

DWORD WaitForExit(StartedProcess& process, DWORD timeout_ms) {
  if (!process) return kNotStarted;
  if (WaitForSingleObject(process.info.process.Get(), timeout_ms) != WAIT_OBJECT_0) {
    EndProcess(process.info.process.Get(), kEndWaitMs);
    return kDidNotEnd;
  }
  DWORD code = kNotStarted;
  GetExitCodeProcess(process.info.process.Get(), &code);
  return code;
}

DWORD RunCapturingOutput(const std::wstring& program, const std::wstring& arguments,
                         const std::wstring& directory, DWORD timeout_ms, std::string& output) {
  output.clear();
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return kNotStarted;
  UniqueHandle reader(read_end);
  UniqueHandle writer(write_end);
  // Both ends were created inheritable; the child is to get the write end only.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  StartedProcess started = Create(program, CommandLineOf(program, arguments), directory, 0, startup, true);
  if (!started) return kNotStarted;
  // The child has its own copies of the write end. With this one closed, PeekNamedPipe fails once
  // those are gone and the pipe is empty.
  writer.Reset();
  // Read while the program runs, so that it never waits for room in the
  // pipe; what it leaves there at its end is read after it.
  const auto drain = [&] {
    DWORD available = 0;
    // ReadFile on an empty pipe would block past the time-out, so only bytes already reported as
    // available are asked for.
    while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string chunk(available, '\0');
      DWORD read = 0;
      if (!ReadFile(read_end, chunk.data(), available, &read, nullptr) || read == 0) break;
      output.append(chunk, 0, read);
    }
  };
  const ULONGLONG start = GetTickCount64();
  // The wait comes first, so even a timeout_ms of 0 grants one poll of 20 ms.
  while (WaitForSingleObject(started.info.process.Get(), kPollMs) == WAIT_TIMEOUT &&
         GetTickCount64() - start < timeout_ms) {
    drain();
  }
  // No further waiting: an ended process gives its code, one still running is terminated and gives
  // kDidNotEnd. Output written before that is still collected below.
  const DWORD code = WaitForExit(started, 0);
  drain();
  return code;
}

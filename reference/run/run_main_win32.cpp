// vq_run, the integrator's diagnostic tool, a console program:
//
//   vq_run [--cwd DIR] [--timeout-ms N] [--explain] [--] PROGRAM [ARGS...]
//   vq_run --code CODE [--terminator]
//   vq_run --session VALUE
//   vq_run --load [--clients N] [--rounds M] [--sessions K] ... [--] [OPTIONS...]
//   vq_run --help | --version
//
// The first form starts a program, waits for it and prints its whole 32-bit
// exit code ("exit code: <unsigned> (<signed>)"; a Linux shell under Wine sees
// only the low 8 bits); --explain adds "meaning: ..." (below), read as
// vqKillPID's when the program's file name is vqKillPID.exe.
// --code prints the meaning of an exit code given in decimal (signed or
// unsigned) or in hex (0x...), as the client's or, with --terminator, as
// vqKillPID's: a server's reply (clamped to 32 bits by the client), an error
// of the table, vqKillPID's normal -1, or an exception code (a crash).
// --session prints the session's pipe, whether a server serves it, that
// server's process id and whether a vqPipeServer.exe of that id still runs,
// and the state of its run guard.
// --load starts many clients at once, round after round, over one session
// or many, and prints each call's exit code and time with their figures
// (reference/run/load_form_win32.h).
// The arguments and the exit codes are in reference/run/run_arguments.h; bad
// usage prints the usage and ends with 125.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "reference/run/exit_code_meaning.h"
#include "reference/run/load_form_win32.h"
#include "reference/run/load_run.h"
#include "reference/run/run_arguments.h"
#include "reference/run/session_query_win32.h"

namespace {

void PrintExitCode(uint32_t exit_code, bool explain, ExitCodeOf program) {
  std::printf("exit code: %lu (%ld)\n", static_cast<unsigned long>(exit_code),
              static_cast<long>(static_cast<int32_t>(exit_code)));
  if (explain) std::printf("meaning: %s\n", ExitCodeMeaning(exit_code, program).c_str());
  std::fflush(stdout);
}

// Starts the program, waits for it and prints its exit code; vq_run's exit code.
int RunProgram(const RunArguments& request) {
  std::u16string command_line;
  for (const std::u16string& argument : request.program) AppendArgument(command_line, argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!win32.CreateProcessW(nullptr, AsWide(command_line.data()), nullptr, nullptr, FALSE, 0, nullptr,
                            request.directory.empty() ? nullptr : AsWide(request.directory.c_str()), &startup,
                            &created)) {
    const DWORD error = win32.GetLastError();
    std::fprintf(stderr, "vq_run: cannot start the program (system error %lu)\n", error);
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? kRunNotFound : kRunCannotStart;
  }
  UniqueProcessInformation process{UniqueHandle(created.hProcess), UniqueHandle(created.hThread),
                                   created.dwProcessId};

  if (win32.WaitForSingleObject(process.process.Get(), request.timeout_ms) != WAIT_OBJECT_0) {
    win32.TerminateProcess(process.process.Get(), 1);
    win32.WaitForSingleObject(process.process.Get(), request.timeout_ms);
    std::fprintf(stderr, "vq_run: the program did not end within %lu ms and was terminated\n",
                 static_cast<unsigned long>(request.timeout_ms));
    return kRunTimedOut;
  }
  DWORD exit_code = 0;
  if (!win32.GetExitCodeProcess(process.process.Get(), &exit_code)) {
    std::fprintf(stderr, "vq_run: cannot read the exit code (system error %lu)\n", win32.GetLastError());
    return kRunCannotStart;
  }
  PrintExitCode(exit_code, request.explain,
                request.terminator ? ExitCodeOf::kTerminator : ExitCodeOf::kClient);
  return kRunDone;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(AsUtf16(argv[i]));
  RunArguments request;
  std::string error;
  if (!ParseRunArguments(arguments, request, error)) {
    std::fputs(("vq_run: " + error + "\n" + RunUsage()).c_str(), stderr);
    return kRunBadUsage;
  }
  switch (request.mode) {
    case RunMode::kHelp:
      std::fputs(RunHelp().c_str(), stdout);
      return kRunDone;
    case RunMode::kVersion:
      std::printf("vq_run (%s) %s\n", VQ_PRODUCT_NAME, VQ_PRODUCT_VERSION);
      return kRunDone;
    case RunMode::kCode:
      PrintExitCode(request.code, true, request.terminator ? ExitCodeOf::kTerminator : ExitCodeOf::kClient);
      return kRunDone;
    case RunMode::kSession: {
      const int result = QuerySession(request.session, stdout);
      std::fflush(stdout);
      return result;
    }
    case RunMode::kLoad:
      return RunLoadForm(request.load);
    case RunMode::kRun:
      break;
  }
  return RunProgram(request);
}

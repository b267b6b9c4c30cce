// The entry of vqKillPID: a GUI-subsystem program that never creates a window.
#include <windows.h>

#include "options/command_line.h"
#include "options/option_store.h"
#include "platform/win32/process_exit_win32.h"
#include "terminator/terminator_run.h"
#include "terminator/win32/terminator_platform_win32.h"

namespace {

// The terminator's only process-wide object, constructed before the entry and
// destroyed by it when the watch is over.
HeldUntilExit<OptionStore> process_option_store;

// The watch, with the held process handle closed when it returns.
int RunEntry(OptionStore& options) {
  try {
    ParseCommandLine(options);
    Win32TerminatorPlatform platform;
    return RunTerminator(options, platform);
  } catch (...) {
    // Only the standard library throws, when memory runs out. Left to the
    // run-time, that would end in abort with exit code 3; the result is -1 on
    // every path, and the held process handle is closed on the way out.
    return -1;
  }
}

}  // namespace

// The arguments are not used: the options come from the whole process command
// line. The result, always -1, leaves the process as 4294967295, once the
// option store is destroyed.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const int result = RunEntry(process_option_store.Get());
  process_option_store.Destroy();
  return EndProcess(result);
}

// The entry of vqPipeClient, a GUI-subsystem program that never creates a
// window, and its process-wide objects.
#include <windows.h>

#include <string>

#include "client/client_run.h"
#include "client/win32/client_platform_win32.h"
#include "client/win32/logger_win32.h"
#include "client/win32/phase_hooks_win32.h"
#include "errors/pipe_error.h"
#include "errors/write_log.h"
#include "options/command_line.h"
#include "options/option_store.h"
#include "platform/win32/process_exit_win32.h"
#include "support/out_of_memory.h"

namespace {

// For the length of the entry, the strings' reports of running out of memory
// go to the product's log; before and after it they are dropped.
class OutOfMemoryToLog {
 public:
  explicit OutOfMemoryToLog(LogSink& log) { InstallOutOfMemoryHandler(&LogOutOfMemory, &log); }
  ~OutOfMemoryToLog() { InstallOutOfMemoryHandler(nullptr, nullptr); }
  OutOfMemoryToLog(const OutOfMemoryToLog&) = delete;
  OutOfMemoryToLog& operator=(const OutOfMemoryToLog&) = delete;
};

// The process-wide objects, all in this one file so that their order is
// certain: constructed top to bottom before wWinMain, destroyed bottom to top
// when its run is over. The logger comes last, so it is the first to go and
// the logging library is released before anything else. The stamps between
// them do nothing but in the benchmark build (phase_hooks_win32.h).
struct ProcessObjects {
  const PhaseStampScope stamps_outermost{PhasePoint::kFirstStatic, PhasePoint::kLastStatic};
  std::u16string run_diagnostic_text;
  OptionStore option_store;
  std::u16string error_message_text;
  const PhaseStampScope stamps_around_logger{PhasePoint::kLoggerLoadBegins, PhasePoint::kLoggerFreed};
  CLogger logger;
  const PhaseStampScope stamps_inside_logger{PhasePoint::kLoggerLoaded, PhasePoint::kLoggerFreeBegins};
};
HeldUntilExit<ProcessObjects> process_objects;

// The client's own executable module, kept from the entry's first step on.
HINSTANCE process_instance = nullptr;

// The run, with everything it holds given back when it returns.
int RunEntry(ProcessObjects& objects) {
  const OutOfMemoryToLog out_of_memory_reports(objects.logger);
  try {
    StampPhase(PhasePoint::kEntry);
    ParseCommandLine(objects.option_store);
    StampPhase(PhasePoint::kCommandLineRead);
    Win32ClientPlatform real_platform(process_instance);
    const ClientProcess process{objects.run_diagnostic_text, objects.option_store, objects.error_message_text,
                                &objects.logger};
    const int result = RunClient(process, PlatformForRun(real_platform));
    StampPhase(PhasePoint::kRunEnded);
    return result;
  } catch (...) {
    // Only the standard library throws, when memory runs out. Left to the
    // run-time, that would end in abort and its message box; the run ends as
    // an unclassified failure instead, with its guards given back on the way.
    return kErrorUnclassified;
  }
}

}  // namespace

// Only the instance is used: the options come from the whole process command
// line. The run's result leaves the process as the same 32 bits read unsigned
// (-7 as 4294967289), once the process-wide objects are destroyed.
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  process_instance = instance;
  const int result = RunEntry(process_objects.Get());
  process_objects.Destroy();
  return EndProcess(result);
}

// The entry of vqPipeClient, a GUI-subsystem program that never creates a
// window, and its process-wide objects.
#include <windows.h>

#include <string>

#include "client/client_run.h"
#include "client/run_diagnostic.h"
#include "errors/pipe_error.h"
#include "errors/write_log.h"
#include "options/command_line.h"
#include "options/option_store.h"
#include "platform/win32/client/client_platform_win32.h"
#include "platform/win32/client/logger_win32.h"

#ifdef VQ_PHASE_STAMPS
// Only the benchmark build of the client: time stamps at fixed points of the
// run (bench/phase_points.h).
#include "bench/phase_stamps_win32.h"
#endif

namespace {

// The logger, reachable through ProcessLogSink() only while it lives: a text
// logged before its construction or after its destruction is dropped.
class ProcessLogger {
 public:
  ProcessLogger() { live_ = &logger_; }
  ~ProcessLogger() { live_ = nullptr; }
  ProcessLogger(const ProcessLogger&) = delete;
  ProcessLogger& operator=(const ProcessLogger&) = delete;

  static LogSink* Live() { return live_; }

 private:
  CLogger logger_;
  static inline LogSink* live_ = nullptr;
};

// The process-wide objects, all in this one file so that their order is
// certain: constructed top to bottom before wWinMain, destroyed bottom to top
// after it returns. The logger comes last, so it is the first to go at exit
// and the logging library is released before anything else.
#ifdef VQ_PHASE_STAMPS
const PhaseStampScope stamps_outermost(PhasePoint::kFirstStatic, PhasePoint::kLastStatic);
#endif
std::u16string run_diagnostic_text;
OptionStore process_option_store;
std::u16string error_message_text;
#ifdef VQ_PHASE_STAMPS
const PhaseStampScope stamps_around_logger(PhasePoint::kLoggerLoadBegins, PhasePoint::kLoggerFreed);
#endif
ProcessLogger process_logger;
#ifdef VQ_PHASE_STAMPS
const PhaseStampScope stamps_inside_logger(PhasePoint::kLoggerLoaded, PhasePoint::kLoggerFreeBegins);
#endif

// The client's own executable module, kept from the entry's first step on.
HINSTANCE process_instance = nullptr;

}  // namespace

std::u16string& RunDiagnosticText() { return run_diagnostic_text; }
OptionStore& ProcessOptionStore() { return process_option_store; }
std::u16string& ErrorMessageText() { return error_message_text; }
LogSink* ProcessLogSink() { return ProcessLogger::Live(); }

// Only the instance is used: the options come from the whole process command
// line. The run's result leaves the process as the same 32 bits read unsigned
// (-7 as 4294967289).
int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  process_instance = instance;
  try {
#ifdef VQ_PHASE_STAMPS
    StampPhase(PhasePoint::kEntry);
    ParseCommandLine();
    StampPhase(PhasePoint::kCommandLineRead);
    Win32ClientPlatform real_platform(process_instance);
    StampingClientPlatform platform(real_platform);
    const int result = RunClient(platform);
    StampPhase(PhasePoint::kRunEnded);
    return result;
#else
    ParseCommandLine();
    Win32ClientPlatform platform(process_instance);
    return RunClient(platform);
#endif
  } catch (...) {
    // Only the standard library throws, when memory runs out. Left to the
    // run-time, that would end in abort and its message box; the run ends as
    // an unclassified failure instead, with its guards given back on the way.
    return kErrorUnclassified;
  }
}

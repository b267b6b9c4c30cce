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
#include "support/out_of_memory.h"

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
std::u16string run_diagnostic_text;
OptionStore process_option_store;
std::u16string error_message_text;
ProcessLogger process_logger;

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
  // The strings report running out of memory to the product's log.
  InstallOutOfMemoryHandler(&LogOutOfMemory, nullptr);
  try {
    ParseCommandLine();
    Win32ClientPlatform platform(process_instance);
    return RunClient(platform);
  } catch (...) {
    // Only the standard library throws, when memory runs out. Left to the
    // run-time, that would end in abort and its message box; the run ends as
    // an unclassified failure instead, with its guards given back on the way.
    return kErrorUnclassified;
  }
}

// The process-wide objects that each program defines for itself, as the unit
// tests need them.
#include <string>

#include "client/run_diagnostic.h"
#include "errors/pipe_error.h"
#include "errors/write_log.h"
#include "options/option_store.h"
#include "recording_log_sink.h"
#include "support/out_of_memory.h"

namespace {
LogSink* test_log_sink = nullptr;
// As the client's entry does: the strings' reports go to the log.
const bool out_of_memory_handler_installed = (InstallOutOfMemoryHandler(&LogOutOfMemory, nullptr), true);
}  // namespace

std::u16string& RunDiagnosticText() {
  static std::u16string text;
  return text;
}

OptionStore& ProcessOptionStore() {
  static OptionStore store;
  return store;
}

std::u16string& ErrorMessageText() {
  static std::u16string text;
  return text;
}

LogSink* ProcessLogSink() { return test_log_sink; }

void SetTestLogSink(LogSink* sink) { test_log_sink = sink; }

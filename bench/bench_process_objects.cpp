// The process-wide objects that each program defines for itself, as the
// native benchmarks need them: nothing is logged, so the sink drops every text.
#include <string>

#include "client/run_diagnostic.h"
#include "errors/pipe_error.h"
#include "errors/write_log.h"
#include "options/option_store.h"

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

LogSink* ProcessLogSink() { return nullptr; }

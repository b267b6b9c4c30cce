#include "client/client_run.h"

#include <new>
#include <string>

#include "client/pipe_names.h"
#include "client/pipe_transaction.h"
#include "client/run_diagnostic.h"
#include "errors/pipe_error.h"
#include "errors/write_log.h"
#include "options/decimal_text.h"
#include "options/option_lookup.h"
#include "support/named_mutex.h"
#include "support/vq_string.h"

namespace {

// The transaction under the run guard, which serializes the clients of one
// session. Returns -1 when the guard was not taken: no transaction was made,
// and 0 would read as "No error".
int32_t RunGuarded(const OptionStore& options, ClientPlatform& platform, PipeTransactionReport& report) {
  std::u16string session;
  GetSessionId(options, session);
  const vq_string guard_name(session.c_str());
  // The session is never empty here, so an empty copy is one lost for want of
  // memory; the empty name would make a new unnamed mutex that guards nothing.
  if (guard_name.is_empty()) return kErrorUnclassified;
  CNamedMutex run_guard(guard_name, platform);
  CMutexLock lock(run_guard, kInfinite);
  if (!lock.IsLocked()) {
    report.system_error = run_guard.FailureError();
    return kErrorUnclassified;
  }
  return RunPipeTransaction(options, platform, report);
}

std::u16string FailurePrefix(int32_t result, bool reply_came) {
  std::u16string prefix = reply_came ? u"vqPipeClient: server reply " : u"vqPipeClient: own failure ";
  AppendDecimal(prefix, result);
  return prefix;
}

// The diagnostic text of a failed run goes to the product's log and to the
// debugger, as one line of the same form. Without memory for the line the
// report is skipped: the run's result stands.
void ReportFailedRun(LogSink* log, ClientPlatform& platform, int32_t result, bool reply_came) {
  try {
    const std::u16string prefix = FailurePrefix(result, reply_came);
    const std::u16string& diagnostic = RunDiagnosticText();
    WriteLog(log, diagnostic.c_str(), prefix.c_str());
    const std::u16string line = prefix + u": \"" + diagnostic + u"\"";
    platform.DebugOutput(line.c_str());
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

int32_t RunClient(const OptionStore& options, LogSink* log, ClientPlatform& platform) {
  BeginRunDiagnostic();
  PipeTransactionReport report;
  int32_t result = kErrorUnclassified;
  // A session value that names no pipe ends the run before any mutex, pipe or
  // process is touched.
  if (!BuildPipeName(options)) {
    AppendFailureRendering(kErrorPipeNameEmpty);
    result = kErrorPipeNameEmpty;
  } else {
    result = RunGuarded(options, platform, report);
  }
  FinishRunDiagnostic(result, report.system_error, platform);
  if (result < 0) ReportFailedRun(log, platform, result, report.reply_came);
  return result;
}

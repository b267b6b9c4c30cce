#include "client/client_run.h"

#include <new>
#include <string>

#include "client/pipe_transaction.h"
#include "client/run_diagnostic.h"
#include "client/run_inputs.h"
#include "client/run_outcome.h"
#include "errors/pipe_error.h"
#include "support/decimal_text.h"
#include "support/named_mutex.h"
#include "support/vq_string.h"

namespace {

// The transaction under the run guard, which serializes the clients of one
// session. The result is -1 when the guard was not taken: no transaction was
// made, and 0 would read as "No error".
RunOutcome RunGuarded(const RunInputs& inputs, ClientPlatform& platform) {
  const vq_string guard_name(inputs.session.c_str());
  // The session is never empty here, so an empty copy is one lost for want of
  // memory; the empty name would make a new unnamed mutex that guards nothing.
  if (guard_name.is_empty()) return RunOutcome{kErrorUnclassified, 0, false, {}};
  CNamedMutex run_guard(guard_name, platform);
  CMutexLock lock(run_guard, kInfinite);
  if (!lock.IsLocked()) return RunOutcome{kErrorUnclassified, run_guard.FailureError(), false, {}};
  return RunPipeTransaction(inputs, platform);
}

std::u16string FailurePrefix(const RunOutcome& outcome) {
  std::u16string prefix = outcome.reply_came ? u"vqPipeClient: server reply " : u"vqPipeClient: own failure ";
  AppendDecimal(prefix, outcome.result);
  return prefix;
}

// The diagnostic text of a failed run goes to the product's log and to the
// debugger, as one line of the same form. It only describes a result that is
// already decided: without memory for it the report is skipped, and the
// result, a server's reply perhaps, stands.
void ReportFailedRun(const ClientProcess& process, ClientPlatform& platform, const RunOutcome& outcome) {
  try {
    RenderRunDiagnostic(outcome, platform, process.error_message, process.run_diagnostic);
    const std::u16string prefix = FailurePrefix(outcome);
    const std::u16string& diagnostic = process.run_diagnostic;
    WriteLog(process.log, diagnostic.c_str(), prefix.c_str());
    const std::u16string line = prefix + u": \"" + diagnostic + u"\"";
    platform.DebugOutput(line.c_str());
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

int32_t RunClient(const ClientProcess& process, ClientPlatform& platform) {
  process.run_diagnostic.clear();
  const RunInputs inputs = ReadRunInputs(process.options);
  // A session value that names no pipe ends the run before any mutex, pipe or
  // process is touched.
  const RunOutcome outcome =
      inputs.pipe_name ? RunGuarded(inputs, platform) : RunOutcome{kErrorPipeNameEmpty, 0, false, {}};
  if (outcome.result < 0) ReportFailedRun(process, platform, outcome);
  return outcome.result;
}

#include "client/run_diagnostic.h"

#include "errors/last_error_text.h"
#include "errors/pipe_error.h"

namespace {

// The codes whose rendering tells a failure of the client's own; -1 has no
// message of its own, so only the system's part describes it.
bool IsRenderedOwnFailure(int32_t result) {
  return result <= kErrorPipeNameEmpty && result >= kErrorFailedToStartApplication;
}

}  // namespace

void RenderRunDiagnostic(const RunOutcome& outcome, const SystemMessages& messages,
                         std::u16string& error_message, std::u16string& diagnostic) {
  diagnostic.clear();
  if (outcome.result >= 0) return;
  if (outcome.reply_came || IsRenderedOwnFailure(outcome.result)) {
    diagnostic += vqPipeError::message(outcome.result, error_message);
  }
  if (outcome.system_error == 0) return;
  std::u16string suffix;
  LastErrorSuffix(outcome.system_error, suffix, messages);
  diagnostic += suffix;
}

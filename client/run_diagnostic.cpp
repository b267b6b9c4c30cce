#include "client/run_diagnostic.h"

#include "errors/last_error_text.h"
#include "errors/pipe_error.h"

void BeginRunDiagnostic() { RunDiagnosticText().clear(); }

void AppendFailureRendering(int32_t code) { RunDiagnosticText() += vqPipeError::message(code); }

void FinishRunDiagnostic(int32_t result, uint32_t system_error, const SystemMessages& messages) {
  if (result >= 0 || system_error == 0) return;
  std::u16string suffix;
  LastErrorSuffix(system_error, suffix, messages);
  RunDiagnosticText() += suffix;
}

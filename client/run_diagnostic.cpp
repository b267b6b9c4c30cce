#include "client/run_diagnostic.h"

#include <new>

#include "errors/last_error_text.h"
#include "errors/pipe_error.h"

void BeginRunDiagnostic() { RunDiagnosticText().clear(); }

// The diagnostic only describes a result that is already decided: when memory
// runs out while it is written, the text stays as it was, and the result, a
// server's reply perhaps, is not lost to the exception.

void AppendFailureRendering(int32_t code) {
  try {
    RunDiagnosticText() += vqPipeError::message(code);
  } catch (const std::bad_alloc&) {
  }
}

void FinishRunDiagnostic(int32_t result, uint32_t system_error, const SystemMessages& messages) {
  if (result >= 0 || system_error == 0) return;
  try {
    std::u16string suffix;
    LastErrorSuffix(system_error, suffix, messages);
    RunDiagnosticText() += suffix;
  } catch (const std::bad_alloc&) {
  }
}

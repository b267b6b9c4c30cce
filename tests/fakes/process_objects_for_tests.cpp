// The process-wide texts that the client's entry defines for itself, as the
// unit tests need them.
#include <string>

#include "client/run_diagnostic.h"
#include "errors/pipe_error.h"

std::u16string& RunDiagnosticText() {
  static std::u16string text;
  return text;
}

std::u16string& ErrorMessageText() {
  static std::u16string text;
  return text;
}

#pragma once

#include <string>

#include "client/run_outcome.h"
#include "errors/system_messages.h"

// Sets diagnostic to the text that describes how a run ended: the rendering
// of the result (vqPipeError::message, through the shared error_message)
// when it is an own failure from -7 to -10 or a negative reply, or, for a
// refused pipe owner, why the request was not sent and to whom; then, for a
// negative result that a system code explains, a blank, the system's message
// and the code in parentheses (LastErrorSuffix). Empty for a result of 0 or
// more. Throws std::bad_alloc when memory runs out, and nothing else.
void RenderRunDiagnostic(const RunOutcome& outcome, const SystemMessages& messages,
                         std::u16string& error_message, std::u16string& diagnostic);

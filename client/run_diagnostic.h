#pragma once

#include <cstdint>
#include <string>

#include "errors/system_messages.h"

// The run's diagnostic text: the renderings of the run's failures, one line
// each, and at the end the system's message for the code the failing call
// left. Process-wide; each program defines it beside its other process-wide
// objects, before all of them.
std::u16string& RunDiagnosticText();

// Empties the diagnostic text at the start of a run.
void BeginRunDiagnostic();

// Appends the rendering of code (vqPipeError::message). Never throws: without
// memory the text stays as it was.
void AppendFailureRendering(int32_t code);

// Ends the diagnostic of a run: when result is negative and system_error is
// not 0, appends a blank, the system's message and the code in parentheses
// (LastErrorSuffix). Otherwise, or without memory, leaves the text as it is.
void FinishRunDiagnostic(int32_t result, uint32_t system_error, const SystemMessages& messages);

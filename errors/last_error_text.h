#pragma once

#include <cstdint>
#include <string>

#include "errors/system_messages.h"
#include "support/allocation.h"

// The system's message for code, trimmed of carriage returns, line feeds,
// blanks and tabs at both ends, then " (%d)" with the code as a signed 32-bit
// number; "LastError (%ld)" when the system has no message. Returns a null
// block when the text's block cannot be allocated.
TextBlock LastErrorText(uint32_t code, const SystemMessages& messages);

// Sets text to one blank followed by LastErrorText for code, or to the blank
// alone when that could not be allocated.
void LastErrorSuffix(uint32_t code, std::u16string& text, const SystemMessages& messages);

#pragma once

#include <cstdint>
#include <string>

#include "errors/system_messages.h"

// The diagnostic text of a failed termination, as the format
// "terminaing process %ld failed:\nError code (%ld):  -%s- " fills it: the
// process identifier, the system's error code as a signed 32-bit number and
// LastErrorSuffix for that code (its leading blank included). The misspelling
// is the text's own. Never fails; with no memory for the system's message the
// suffix is the single blank.
std::u16string TerminationFailureText(int32_t process_id, uint32_t error, const SystemMessages& messages);

#pragma once

#include <string>

#include "options/option_store.h"

// The server's command line: the quoted tokens of /SESSION_ID:, /COMMAND:,
// /INTERNALCUSTOMERID:, /KILL_PID_TIMEOUT:, /CACHE_WND_FOR_BMP_OUTPUT_3D:,
// /CLIENT_LOG_FILE: and /INTERNAL_TEST_CACHING:, in that order where present,
// and nothing else (no program name). Never fails; empty when none is present.
std::u16string BuildServerCommandLine(const OptionStore& store);

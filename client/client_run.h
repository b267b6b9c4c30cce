#pragma once

#include <cstdint>

#include "client/client_platform.h"

// One whole client run after the command line has been parsed into the
// process-wide store: the session value, the run guard, the transaction, and
// the diagnostic text of a failed run sent to the log and the debugger.
// Returns the run's result, which becomes the exit code.
int32_t RunClient(ClientPlatform& platform);

#pragma once

#include <cstdint>

#include "client/client_platform.h"
#include "errors/write_log.h"
#include "options/option_store.h"

// One whole client run after the command line has been parsed into options:
// the session value, the run guard, the transaction, and the diagnostic text
// of a failed run sent to the log (null: none) and the debugger. Returns the
// run's result, which becomes the exit code.
int32_t RunClient(const OptionStore& options, LogSink* log, ClientPlatform& platform);

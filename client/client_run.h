#pragma once

#include <cstdint>
#include <string>

#include "client/client_platform.h"
#include "errors/write_log.h"
#include "options/option_store.h"

// The client's process-wide objects, which its entry creates in this order
// before the run and destroys in reverse order after it. A run reads and
// writes these and the platform, nothing else.
struct ClientProcess {
  std::u16string& run_diagnostic;  // the run's diagnostic text; set at the end of the run
  const OptionStore& options;      // filled from the command line before the run
  std::u16string& error_message;   // the shared message text of vqPipeError::message
  LogSink* log;                    // the product's log; null drops every text
};

// One whole client run after the command line has been parsed into the
// options: the session value, the run guard, the transaction, and at the end,
// for a failed run, the diagnostic text, sent to the log and the debugger as
// one line. Returns the run's result, which becomes the exit code.
int32_t RunClient(const ClientProcess& process, ClientPlatform& platform);

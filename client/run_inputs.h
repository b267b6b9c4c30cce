#pragma once

#include <string>

#include "options/option_store.h"
#include "support/allocation.h"

// What one client run needs of its command line, read once at its start and
// handed down: the session names the run guard and the pipe, the request goes
// to the server, and the server's command line is used if one must be
// started.
struct RunInputs {
  // The /SESSION_ID: value, upper-cased; empty when absent.
  std::u16string session;
  // "\\.\pipe\" + session; null when the session cannot name a pipe of its
  // own (IsUsableSessionValue) or memory ran out.
  TextBlock pipe_name;
  // May be longer than a request can be; the transaction refuses it then.
  std::u16string request_text;
  std::u16string server_command_line;
};

// Reads the run's inputs from the options. Throws only std::bad_alloc.
RunInputs ReadRunInputs(const OptionStore& options);

#pragma once

#include <cstdint>

#include "errors/pipe_error.h"
#include "support/pipe_account.h"

// Why the client would not write its request to a pipe it had opened: the
// account it judged.
struct OwnerRefusal {
  bool refused = false;
  bool server_process_user = false;  // the pipe kept no owner; account is the serving process's user
  PipeAccount account;               // its query kFailed when the account could not be read
};

// How a client run, or one step of it, ended: the one value that the steps
// return and from which the run's diagnostic is rendered at the end.
struct RunOutcome {
  int32_t result = kErrorUnclassified;  // the run's result, the exit code to be
  uint32_t system_error = 0;            // the code the failing call left; 0 when none
  bool reply_came = false;              // the result is the server's reply, not the client's own
  OwnerRefusal owner_refusal;           // set when the pipe's owner was not trusted (result -1)
};

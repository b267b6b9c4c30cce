#pragma once

#include <cstdint>

#include "errors/pipe_error.h"

// How a client run, or one step of it, ended: the one value that the steps
// return and from which the run's diagnostic is rendered at the end.
struct RunOutcome {
  int32_t result = kErrorUnclassified;  // the run's result, the exit code to be
  uint32_t system_error = 0;            // the code the failing call left; 0 when none
  bool reply_came = false;              // the result is the server's reply, not the client's own
};

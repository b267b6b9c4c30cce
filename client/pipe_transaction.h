#pragma once

#include <string>

#include "client/client_platform.h"
#include "client/run_inputs.h"
#include "client/run_outcome.h"
#include "support/named_mutex.h"

// Takes the server-start guard (unlimited wait) and, while holding it,
// StartServer with the server's command line. Gives StartServer's outcome
// (1, or -10 with the system's code of a refused creation), or -1 with the
// guard's failure code, starting nothing, when the guard was not taken (the
// transaction reports both failures alike, as -10). Released on every path.
RunOutcome StartServerLocked(CNamedMutex& start_guard, const std::u16string& server_command_line,
                             ClientPlatform& platform);

// The client's one exchange with the server on the session's pipe, on the
// call schedule kCallSchedule, starting the server when the pipe is missing.
// The result is the server's reply as a number (reply_came set), or the
// client's own failure: -7 no pipe name (no usable session value), -8
// request text too long, -9 the call failed (busy after the wait, any
// failure after a server start, or no pipe after all the calls), -10 the
// server could not be started, -1 the first call failed for another reason
// (or memory ran out), or the pipe's owner was not trusted at any call
// (owner_refusal set; nothing was written to that pipe and no server is
// started for it). system_error is the code that the failing call or owner
// query left, 0 when none did.
RunOutcome RunPipeTransaction(const RunInputs& inputs, ClientPlatform& platform);

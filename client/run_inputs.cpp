/*
 * Fills one RunInputs from the option store, one field after another.
 */
#include "client/run_inputs.h"

#include "protocol/request.h"
#include "protocol/server_start.h"
#include "protocol/session.h"

RunInputs ReadRunInputs(const OptionStore& options) {
  RunInputs inputs;
  GetSessionId(options, inputs.session);
  // Needs the session that the call above has just filled in.
  inputs.pipe_name = BuildPipeNameForSession(inputs.session);
  inputs.request_text = BuildRequestText(options);
  inputs.server_command_line = BuildServerCommandLine(options);
  return inputs;
}

#include "client/server_launcher.h"

#include "errors/pipe_error.h"
#include "protocol/server_start.h"

RunOutcome StartServer(const std::u16string& server_command_line, ClientPlatform& platform) {
  const std::u16string directory = GetModuleDirectory(platform);
  if (directory.empty()) return RunOutcome{kErrorFailedToStartApplication, 0, false, {}};
  const ServerStart start = PlanServerStart(directory, server_command_line);
  const ProcessStartResult started = platform.StartProcess(start.application_path, start.command_line,
                                                           start.current_directory, start.creation_flags);
  if (!started.created) return RunOutcome{kErrorFailedToStartApplication, started.error, false, {}};
  // The client never waits for the server: the calls after the start do. It
  // only needs the process to be alive now.
  const bool running = started.exit_code == kStillActive;
  return RunOutcome{running ? kResultServerStarted : kErrorFailedToStartApplication, 0, false, {}};
}

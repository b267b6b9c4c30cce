#include "client/server_launcher.h"

#include <string>

#include "client/server_command_line.h"
#include "errors/pipe_error.h"

RunOutcome StartServer(const OptionStore& options, ClientPlatform& platform) {
  const std::u16string directory = GetModuleDirectory(platform);
  if (directory.empty()) return RunOutcome{kErrorFailedToStartApplication, 0, false};
  const std::u16string application_path = directory + kServerExecutableName;
  const ProcessStartResult started = platform.StartProcess(application_path, BuildServerCommandLine(options),
                                                           directory, kServerCreationFlags);
  if (!started.created) return RunOutcome{kErrorFailedToStartApplication, started.error, false};
  // The client never waits for the server: the calls after the start do. It
  // only needs the process to be alive now.
  const bool running = started.exit_code == kStillActive;
  return RunOutcome{running ? kResultServerStarted : kErrorFailedToStartApplication, 0, false};
}

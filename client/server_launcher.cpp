#include "client/server_launcher.h"

#include <string>

#include "client/server_command_line.h"
#include "errors/pipe_error.h"

int32_t StartServer(const OptionStore& options, ClientPlatform& platform, uint32_t* system_error) {
  const std::u16string directory = GetModuleDirectory(platform);
  if (directory.empty()) return kErrorFailedToStartApplication;
  const std::u16string application_path = directory + kServerExecutableName;
  const ProcessStartResult started = platform.StartProcess(application_path, BuildServerCommandLine(options),
                                                           directory, kServerCreationFlags);
  if (!started.created) {
    if (system_error != nullptr) *system_error = started.error;
    return kErrorFailedToStartApplication;
  }
  // The client never waits for the server: the calls after the start do. It
  // only needs the process to be alive now.
  return started.exit_code == kStillActive ? kResultServerStarted : kErrorFailedToStartApplication;
}

#pragma once

#include <string>

#include "client/client_platform.h"
#include "client/run_outcome.h"

// Starts the server from the client's directory, with that directory as its
// current directory, the given command line and kServerCreationFlags
// (PlanServerStart).
// The result is 1 when the process was created and still runs when its exit
// code is read; -10 when it could not be created, had already ended, or the
// client's directory is unknown or not absolute (then nothing is started: a
// relative path would be looked for from the caller's current directory,
// where anyone could plant a program). Only a failed creation leaves a system
// code, the system's own.
RunOutcome StartServer(const std::u16string& server_command_line, ClientPlatform& platform);

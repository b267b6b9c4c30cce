#pragma once

#include <cstdint>
#include <string>

#include "client/client_platform.h"

// Creates the process application_path with command_line (copied into a
// writable buffer, as CreateProcessW asks), no inherited handles, the
// caller's environment and current_directory, then reads its exit code and
// closes both of its handles. Texts are passed as given, empty ones as empty
// texts, so the system never looks for the program elsewhere. On failure
// reports the system's error code and leaves nothing open.
ProcessStartResult StartWin32Process(const std::u16string& application_path,
                                     const std::u16string& command_line,
                                     const std::u16string& current_directory, uint32_t creation_flags);

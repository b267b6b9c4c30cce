#pragma once

#include <cstdint>
#include <string>

#include "options/option_store.h"

// How the client starts the server when the session's pipe is missing.

// The server's executable, looked for only in the client's own directory.
inline constexpr char16_t kServerExecutableName[] = u"vqPipeServer.exe";

// CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS,
// held to windows.h where the client starts the server (process_start_win32.cpp).
inline constexpr uint32_t kServerCreationFlags = 0x04000420;

// The server's command line: the quoted tokens of kServerStartKeywords
// (protocol/keywords.h), in that table's order where present, and nothing else
// (no program name). Never fails; empty when none is present.
std::u16string BuildServerCommandLine(const OptionStore& store);

// Everything CreateProcessW is given for the server, but for its fixed parts
// (no inherited handles, the caller's environment, a start-up record that is
// all zero but its size).
struct ServerStart {
  std::u16string application_path;
  std::u16string command_line;
  std::u16string current_directory;
  uint32_t creation_flags = kServerCreationFlags;
};

// The start of the server beside the client: directory is the client's own,
// as GetModuleFileDirectory gives it (absolute, ending with its separator),
// and both the program's folder and its current directory.
ServerStart PlanServerStart(const std::u16string& directory, std::u16string command_line);

#include "protocol/server_start.h"

#include <utility>

#include "protocol/forwarded_tokens.h"
#include "protocol/keywords.h"

using vq::kServerStartKeywords;

std::u16string BuildServerCommandLine(const OptionStore& store) {
  return JoinForwardedTokens(store, kServerStartKeywords);
}

ServerStart PlanServerStart(const std::u16string& directory, std::u16string command_line) {
  return ServerStart{directory + kServerExecutableName, std::move(command_line), directory,
                     kServerCreationFlags};
}

/*
 * Chooses which options the server is given, as a fixed keyword list for JoinForwardedTokens.
 */
#include "client/server_command_line.h"

#include "client/forwarded_tokens.h"
#include "options/keywords.h"

std::u16string BuildServerCommandLine(const OptionStore& store) {
  // An option not listed here is left out of the result.
  return JoinForwardedTokens(
      store, {kSessionIdKeyword, kCommandKeyword, kInternalCustomerIdKeyword, kKillPidTimeoutKeyword,
              kCacheWndForBmpOutput3dKeyword, kClientLogFileKeyword, kInternalTestCachingKeyword});
}

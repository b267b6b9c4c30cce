#pragma once

#include <string>
#include <string_view>

#include "options/option_store.h"
#include "protocol/server_start.h"

// The client that vqServerCheck plays: its command line holds the session,
// the command and a value for every other keyword that the client forwards,
// into the request or onto the server's command line, so that a server is
// started and called with everything a real client can send it. What the
// client sends is made by the contract's own code (BuildServerCommandLine,
// BuildRequestText, PlanServerStart) from these options; a keyword added to
// those lists is sent without a change here.

// The client beside which the checked server lies.
inline constexpr char16_t kClientProgramName[] = u"vqPipeClient.exe";

// The value given to a forwarded keyword other than the session and the
// command: a path with blanks in it that ends in a backslash, the form that
// quoting rules other than the client's misread, named after the keyword
// ("/IN_FILE:" gives C:\vq Server Check\in file\). /KILL_PID_TIMEOUT:, which
// the programs read as minutes, gets 1.
std::u16string CheckedOptionValue(std::u16string_view keyword);

// The client's options for session and command, in the reverse of the
// order in which the client forwards them and in lower case, as a caller
// may write them: the client orders and upper-cases what it sends.
OptionStore CheckedClientOptions(std::u16string_view session, std::u16string_view command);

// The request text of a client whose only forwarded option is /COMMAND:
// with command.
std::u16string CommandRequestText(std::u16string_view command);

// How a client that lies in folder (absolute, with or without a trailing
// separator) starts the server, with the command line of options. The
// directory is the client's own as it derives it from its module's path:
// empty application path and directory when that path is not absolute.
ServerStart PlanCheckedStart(std::u16string_view folder, const OptionStore& options);

#pragma once

#include <cstdio>

// Prints what can be seen of a session from outside: its pipe, whether a
// server serves it and that server's process id (what vqKillPID needs to end
// a hung server), and the state of the session's run guard. The session value
// is upper-cased as the client does it.
//
// Returns 0 when a server serves the pipe and its process id was read, 1 when
// no server serves it, 2 when a server serves it but could not be opened
// (every instance busy, or access refused), 125 for a session value that the
// client would refuse.
//
// The query connects to one instance of the pipe and hangs up without a
// request, as a client that gives up would; it holds the run guard for no
// more than a moment when it finds it free.
int QuerySession(const wchar_t* session_value, std::FILE* out);

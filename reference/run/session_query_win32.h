#pragma once

#include <cstdio>
#include <string>

// Prints what can be seen of a session from outside: its pipe, whether a
// server serves it, that server's process id and whether that process still
// runs and as which image (what vqKillPID needs to end a hung server, and
// what to check before), and the state of the session's run guard. The
// session value is upper-cased as the client does it.
//
// Returns vq_run's exit code (reference/run/run_arguments.h): kRunDone when
// a server serves the pipe and a running vqPipeServer.exe has its process
// id, kRunNoServer when no server serves it, kRunServerNotOpened when a
// server serves it but could not be opened (every instance busy, or access
// refused) or its process id not read, kRunServerUnconfirmed when the
// process of that id has ended or is no vqPipeServer.exe (or could not be
// looked at), kRunBadUsage for a session value that the client would refuse.
//
// The query connects to one instance of the pipe and hangs up without a
// request, as a client that gives up would; it holds the run guard for no
// more than a moment when it finds it free.
int QuerySession(const std::u16string& session_value, std::FILE* out);

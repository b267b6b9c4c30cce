#pragma once

#include <string>

// Sessions of a test run's own, and direct calls of a session's pipe with
// messages made as the client makes them.

// A session value no other test run shares: base followed by this process's id.
std::wstring UniqueSession(const std::wstring& base);

// The session's pipe, as MakePipeName names it for every peer (empty for a
// session value that names no pipe of its own).
std::wstring SessionPipeName(const std::wstring& session);

// A request message as the client sends it: the UTF-16 text, then zeros up
// to kMessageBytes (protocol/request.h). Empty when the text and its
// terminating zero do not fit.
std::string RequestMessage(const std::wstring& text);

// One CallNamedPipeW of the session's pipe with a message of exactly the
// given bytes, room for a reply of kMessageBytes and a time-out of a second.
// True with the reply's UTF-16 text (up to its first zero) when the call
// succeeded.
bool CallSessionPipe(const std::wstring& session, const std::string& message, std::wstring& reply);

// Waits up to timeout_ms until the session's pipe has at least instances
// instances (each look opens it as a client, which its server sees as a
// client that hangs up). False when it has not by then.
bool WaitForPipeInstances(const std::wstring& session, unsigned instances, unsigned timeout_ms);

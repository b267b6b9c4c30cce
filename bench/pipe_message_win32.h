#pragma once

#include <windows.h>

#include <string>

// Direct calls of a session's pipe from the driver, with messages made as the
// client makes them.

inline constexpr DWORD kBenchMessageBytes = 67062;

// The text, then zeros up to kBenchMessageBytes bytes.
std::string RequestMessage(const std::wstring& text);

// One CallNamedPipeW of "\\.\pipe\" + session with message and a 1000 ms
// time-out. True with the reply's number in *reply when the call succeeded.
bool CallSessionPipe(const std::wstring& session, const std::string& message, long* reply);

// Calls the session's pipe with a NO_OP request until the server answers,
// up to timeout_ms. True when it answered 0.
bool WaitForServer(const std::wstring& session, DWORD timeout_ms);

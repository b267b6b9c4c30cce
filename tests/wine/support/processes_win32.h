#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"

// Processes started with CreateProcessW, so that their whole 32-bit exit codes
// can be read, and waited for and ended with bounds, so that no test hangs
// or leaves a process behind.

struct StartedProcess {
  UniqueProcessInformation info;
  DWORD start_error = 0;  // GetLastError() of CreateProcessW when it failed
  explicit operator bool() const { return static_cast<bool>(info.process); }
};

// Starts program with the command line "\"program\" arguments". directory is
// the process's current directory; empty: the caller's. An empty result, with
// start_error, when CreateProcessW fails.
StartedProcess StartProgram(const std::wstring& program, const std::wstring& arguments,
                            const std::wstring& directory);

// As StartProgram, with the command line exactly as given.
StartedProcess StartWithCommandLine(const std::wstring& program, const std::wstring& command_line,
                                    const std::wstring& directory);

// As StartProgram, but the process's first thread waits until it is resumed
// (ResumeThread on info.thread), so that it can be put into a job first, or
// many processes let go at nearly the same moment.
StartedProcess StartSuspended(const std::wstring& program, const std::wstring& arguments,
                              const std::wstring& directory);

// How long a terminated process is given to be gone.
inline constexpr DWORD kEndWaitMs = 5000;

// Terminates the process with exit code 1 and waits up to wait_ms for it to
// end. True when it has ended.
bool EndProcess(HANDLE process, DWORD wait_ms);

// Opens the process of that id and ends it as EndProcess does. False when it
// cannot be opened or has not ended within wait_ms.
bool KillProcess(DWORD process_id, DWORD wait_ms);

// Sentinel exit codes of WaitForExit; no test expects these from a program.
inline constexpr DWORD kNotStarted = 0xDEAD0001;
inline constexpr DWORD kDidNotEnd = 0xDEAD0002;

// Waits up to timeout_ms for the process and gives its whole 32-bit exit code,
// or kDidNotEnd (after ending it) when it is still running then; kNotStarted
// for a process that was not started.
DWORD WaitForExit(StartedProcess& process, DWORD timeout_ms);

// Starts program as StartProgram does, with its standard output and error
// going into output, and waits up to timeout_ms. Returns its exit code, or
// kNotStarted / kDidNotEnd as WaitForExit does.
DWORD RunCapturingOutput(const std::wstring& program, const std::wstring& arguments,
                         const std::wstring& directory, DWORD timeout_ms, std::string& output);

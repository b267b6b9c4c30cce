#pragma once

#include <cstdint>
#include <memory>

#include "errors/system_messages.h"

// Access rights of a process handle, with Windows' own numbers.
inline constexpr uint32_t kProcessTerminateAccess = 0x0001;
inline constexpr uint32_t kSynchronizeAccess = 0x00100000;
inline constexpr uint32_t kQueryLimitedInformationAccess = 0x1000;

// The system's error code for a right that was refused.
inline constexpr uint32_t kOpenErrorAccessDenied = 5;

enum class ProcessWaitOutcome {
  kEnded,     // the process has ended
  kTimedOut,  // it still runs after the whole wait
  kFailed,    // the wait could not be made (the handle lacks SYNCHRONIZE, for one)
};

struct TerminateResult {
  bool succeeded = false;
  uint32_t error = 0;  // the system's error code after a failed attempt
};

// One opened process. Destroying it closes the handle; while it is open the
// system cannot give the process's identifier to another process.
class WatchedProcess {
 public:
  virtual ~WatchedProcess() = default;
  // Waits up to milliseconds for the process to end. Returns kFailed when the
  // system refused the wait.
  virtual ProcessWaitOutcome Wait(uint32_t milliseconds) = 0;
  // Terminates the process with exit_code; on failure reports the system's
  // error code.
  virtual TerminateResult Terminate(uint32_t exit_code) = 0;
  // The identifier of the process the handle belongs to, which need not be
  // the one it was opened by; 0 when the handle lacks the right to ask.
  virtual uint32_t ProcessId() = 0;
};

struct OpenResult {
  std::unique_ptr<WatchedProcess> process;  // null when the open failed
  uint32_t error = 0;                       // the system's error code when it failed
};

// Everything the terminator asks of the system. The Win32 layer implements it;
// a recording fake drives the watch in tests.
class TerminatorPlatform : public SystemMessages {
 public:
  // Opens the process with the given access rights, not inheritable. Returns
  // a null process and the system's error code when the open fails.
  virtual OpenResult Open(uint32_t process_id, uint32_t access) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Hands a text to the debugger's channel (OutputDebugStringW).
  virtual void DebugOutput(const char16_t* text) = 0;
};

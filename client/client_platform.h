#pragma once

#include <cstdint>
#include <string>

#include "client/pipe_owner_check.h"
#include "errors/system_messages.h"
#include "support/allocation.h"
#include "support/module_path.h"
#include "support/system_mutex.h"

// System error codes that the client's logic tells apart, and the exit code of
// a process that runs; client_platform_win32.cpp holds them to windows.h.
inline constexpr uint32_t kSystemErrorFileNotFound = 2;
inline constexpr uint32_t kSystemErrorAccessDenied = 5;
inline constexpr uint32_t kSystemErrorSemTimeout = 121;
inline constexpr uint32_t kSystemErrorPipeBusy = 231;
inline constexpr uint32_t kStillActive = 259;

struct PipeCallResult {
  bool succeeded = false;
  uint32_t error = 0;          // the system's error code after a failed call
  bool owner_refused = false;  // the owner check refused the pipe: nothing was written
};

struct ProcessStartResult {
  bool created = false;
  uint32_t error = 0;      // the system's error code when not created
  uint32_t exit_code = 0;  // read right after creation; 259 while it runs
};

// Everything the client asks of the system. The Win32 layer implements it; a
// scripted fake drives the client's logic in tests.
class ClientPlatform : public MutexFactory,
                       public ModuleFileSource,
                       public SystemMessages,
                       public PageSource {
 public:
  // One request-and-reply exchange on a message-type pipe: the request of
  // request_bytes, a reply of at most reply_bytes into reply, timeout_ms for
  // an instance to become free. Succeeds only when a whole reply came. Once
  // the pipe is open and before anything is written to it, owner_check
  // judges who serves it; a refusal closes the pipe unwritten and reports
  // owner_refused.
  virtual PipeCallResult CallPipe(const char16_t* pipe_name, const void* request, uint32_t request_bytes,
                                  void* reply, uint32_t reply_bytes, uint32_t timeout_ms,
                                  PipeOwnerCheck& owner_check) = 0;
  // Waits up to timeout_ms for an instance of the pipe; the outcome is not
  // reported, the next call tells.
  virtual void WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
  // Creates a process with no inherited handles and the client's
  // environment, reads its exit code at once, and closes both its handles.
  virtual ProcessStartResult StartProcess(const std::u16string& application_path,
                                          const std::u16string& command_line,
                                          const std::u16string& current_directory,
                                          uint32_t creation_flags) = 0;
  // Hands a text to the debugger's channel (OutputDebugStringW).
  virtual void DebugOutput(const char16_t* text) = 0;
};

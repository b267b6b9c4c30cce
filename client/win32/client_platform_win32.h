#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "client/client_platform.h"
#include "platform/win32/system_messages_win32.h"

// The client's view of the system, over the real Win32 calls. The instance
// is the client's own executable module, whose directory holds the server.
class Win32ClientPlatform final : public ClientPlatform {
 public:
  explicit Win32ClientPlatform(HINSTANCE instance) : instance_(instance) {}

  // Creates or opens the named mutex, not owned, with a handle that child
  // processes could inherit (default security). A null name is passed as an
  // empty text. A null mutex and CreateMutexW's error code when it refuses.
  MutexOpenResult CreateNamedMutex(const char16_t* name) override;
  // Empty when the system cannot name the executable.
  std::u16string ModuleFileName() const override;
  // False when the system has no message for the code.
  bool Lookup(uint32_t code, std::u16string& message) const override;
  // The request-and-reply exchange that CallNamedPipeW makes, with its sizes,
  // time-out and error codes, but with the pipe opened at identification
  // level: the server may learn who the client is but cannot act with its
  // rights. A busy pipe is waited for once (timeout_ms) and opened once more.
  // The opened pipe's owner is then judged by owner_check (the owner of its
  // security descriptor; where the system keeps none, the serving process's
  // user) before anything is written; a refusal closes it with
  // owner_refused. Succeeds only when a whole reply came; a longer reply
  // fails with ERROR_MORE_DATA. On failure reports the system's error code
  // from the step that failed.
  PipeCallResult CallPipe(const char16_t* pipe_name, const void* request, uint32_t request_bytes, void* reply,
                          uint32_t reply_bytes, uint32_t timeout_ms, PipeOwnerCheck& owner_check) override;
  void WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) override;
  void Sleep(uint32_t milliseconds) override;
  // Creates the process application_path with command_line (copied into a
  // writable buffer, as CreateProcessW asks), no inherited handles, the
  // caller's environment and current_directory, then reads its exit code and
  // closes both of its handles. Texts are passed as given, empty ones as
  // empty texts, so the system never looks for the program elsewhere. On
  // failure reports the system's error code and leaves nothing open.
  ProcessStartResult StartProcess(const std::u16string& application_path, const std::u16string& command_line,
                                  const std::u16string& current_directory, uint32_t creation_flags) override;
  void DebugOutput(const char16_t* text) override;
  // Zeroed pages: the image's own for the first two blocks, then committed
  // anew (message_pages_win32.h); nullptr when the system refuses.
  void* AllocatePages(std::size_t bytes) override;
  void FreePages(void* pages) override;

 private:
  HINSTANCE instance_;
  Win32SystemMessages messages_;
};

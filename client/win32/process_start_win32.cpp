#include "client/win32/client_platform_win32.h"

#include <windows.h>

#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/server_start.h"

static_assert(kServerCreationFlags ==
                  (CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS),
              "creation flags keep Windows' numbers");

// The server expects the start-up record of a 32-bit program: all zero but its size.
static_assert(sizeof(void*) != 4 || sizeof(STARTUPINFOW) == 68,
              "STARTUPINFOW of a 32-bit program is 68 bytes");

ProcessStartResult Win32ClientPlatform::StartProcess(const std::u16string& application_path,
                                                     const std::u16string& command_line,
                                                     const std::u16string& current_directory,
                                                     uint32_t creation_flags) {
  std::u16string writable_command_line = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!win32.CreateProcessW(AsWide(application_path.c_str()), AsWide(writable_command_line.data()), nullptr,
                            nullptr, FALSE, creation_flags, nullptr, AsWide(current_directory.c_str()),
                            &startup, &created)) {
    // Read at once, since a later system call could overwrite the thread's last error.
    return ProcessStartResult{false, win32.GetLastError(), 0};
  }
  UniqueProcessInformation owned{UniqueHandle(created.hProcess), UniqueHandle(created.hThread),
                                 created.dwProcessId};
  DWORD exit_code = 0;
  // Nothing has waited for the process, so one still running reads as STILL_ACTIVE (259); if this
  // call fails, exit_code keeps its 0.
  win32.GetExitCodeProcess(owned.process.Get(), &exit_code);
  // The process handle first, then the thread's (as members, the thread's would go first).
  owned.process.Reset();
  owned.thread.Reset();
  return ProcessStartResult{true, 0, exit_code};
}

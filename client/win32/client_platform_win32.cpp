#include "client/win32/client_platform_win32.h"

#include <windows.h>

#include "client/win32/message_pages_win32.h"
#include "client/win32/module_file_name_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

static_assert(kSystemErrorFileNotFound == ERROR_FILE_NOT_FOUND, "error codes keep Windows' numbers");
static_assert(kSystemErrorAccessDenied == ERROR_ACCESS_DENIED, "error codes keep Windows' numbers");
static_assert(kSystemErrorSemTimeout == ERROR_SEM_TIMEOUT, "error codes keep Windows' numbers");
static_assert(kSystemErrorPipeBusy == ERROR_PIPE_BUSY, "error codes keep Windows' numbers");
static_assert(kStillActive == STILL_ACTIVE, "exit codes keep Windows' numbers");

// The named mutexes are in mutex_win32.cpp, the pipe's exchange in
// pipe_call_win32.cpp and the server's start in process_start_win32.cpp.

std::u16string Win32ClientPlatform::ModuleFileName() const { return ReadModuleFileName(instance_); }

bool Win32ClientPlatform::Lookup(uint32_t code, std::u16string& message) const {
  return messages_.Lookup(code, message);
}

void Win32ClientPlatform::Sleep(uint32_t milliseconds) { win32.Sleep(milliseconds); }

void Win32ClientPlatform::DebugOutput(const char16_t* text) {
  // A null text is dropped here and never reaches OutputDebugStringW.
  if (text != nullptr) win32.OutputDebugStringW(AsWide(text));
}

void* Win32ClientPlatform::AllocatePages(std::size_t bytes) { return AllocateMessagePages(bytes); }

// Takes blocks from AllocatePages only: some lie in the program's image, and the helper keeps
// those from VirtualFree.
void Win32ClientPlatform::FreePages(void* pages) { FreeMessagePages(pages); }

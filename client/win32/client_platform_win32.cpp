#include "client/win32/client_platform_win32.h"

#include "client/win32/message_pages_win32.h"
#include "client/win32/module_file_name_win32.h"
#include "client/win32/mutex_win32.h"
#include "client/win32/pipe_call_win32.h"
#include "client/win32/process_start_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

MutexOpenResult Win32ClientPlatform::CreateNamedMutex(const char16_t* name) {
  return CreateWin32NamedMutex(name);
}

std::u16string Win32ClientPlatform::ModuleFileName() const { return ReadModuleFileName(instance_); }

bool Win32ClientPlatform::Lookup(uint32_t code, std::u16string& message) const {
  return messages_.Lookup(code, message);
}

PipeCallResult Win32ClientPlatform::CallPipe(const char16_t* pipe_name, const void* request,
                                             uint32_t request_bytes, void* reply, uint32_t reply_bytes,
                                             uint32_t timeout_ms) {
  return CallPipeAtIdentificationLevel(pipe_name, request, request_bytes, reply, reply_bytes, timeout_ms);
}

void Win32ClientPlatform::WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) {
  // Whatever the wait gives, the next call tells.
  win32.WaitNamedPipeW(AsWide(pipe_name), timeout_ms);
}

void Win32ClientPlatform::Sleep(uint32_t milliseconds) { win32.Sleep(milliseconds); }

ProcessStartResult Win32ClientPlatform::StartProcess(const std::u16string& application_path,
                                                     const std::u16string& command_line,
                                                     const std::u16string& current_directory,
                                                     uint32_t creation_flags) {
  return StartWin32Process(application_path, command_line, current_directory, creation_flags);
}

void Win32ClientPlatform::DebugOutput(const char16_t* text) {
  if (text != nullptr) win32.OutputDebugStringW(AsWide(text));
}

void* Win32ClientPlatform::AllocatePages(std::size_t bytes) { return AllocateMessagePages(bytes); }

void Win32ClientPlatform::FreePages(void* pages) { FreeMessagePages(pages); }

#pragma once

#include "platform/win32/system_messages_win32.h"
#include "terminator/terminator_platform.h"

// The terminator's calls to the system: OpenProcess, GetProcessId,
// WaitForSingleObject, TerminateProcess, Sleep, OutputDebugStringW and
// FormatMessageW.
class Win32TerminatorPlatform : public TerminatorPlatform {
 public:
  OpenResult Open(uint32_t process_id, uint32_t access) override;
  void Sleep(uint32_t milliseconds) override;
  void DebugOutput(const char16_t* text) override;
  bool Lookup(uint32_t code, std::u16string& message) const override;

 private:
  Win32SystemMessages messages_;
};

#include "platform/win32/system_messages_win32.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

bool Win32SystemMessages::Lookup(uint32_t code, std::u16string& message) const {
  wchar_t* buffer = nullptr;
  // Only whether a buffer came back counts, not the returned length.
  win32.FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
      code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (buffer == nullptr) return false;
  message.assign(AsUtf16(buffer));
  win32.LocalFree(buffer);
  return true;
}

#include "client/win32/module_file_name_win32.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

constexpr DWORD kFirstBufferUnits = MAX_PATH;
// No Windows path is longer than 32767 units; a buffer past twice that
// means the system keeps cutting for another reason, so give up.
constexpr DWORD kLargestBufferUnits = 65536;

}  // namespace

std::u16string ReadModuleFileName(HMODULE module) {
  std::u16string name;
  for (DWORD units = kFirstBufferUnits; units <= kLargestBufferUnits; units *= 2) {
    name.assign(units, u'\0');
    const DWORD written = win32.GetModuleFileNameW(module, AsWide(name.data()), units);
    if (written == 0) return {};
    // A name that filled the whole buffer was cut (and, on older systems, left unterminated).
    if (written < units) {
      name.resize(written);
      return name;
    }
  }
  return {};
}

/*
 * Reads up to the first 64 KiB of the executable and passes either the parsed headers or the
 * open's error code to the judge, which reports.
 */
#include "checker/win32/image_check_win32.h"

#include <windows.h>

#include <vector>

#include "checker/image_judge.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

// Far more than any linker puts before the optional header's subsystem.
constexpr DWORD kHeaderBytes = 65536;

}  // namespace

void CheckProgramImage(const std::u16string& path, CheckReport& report) {
  ImageRecord record;
  const UniqueHandle file(win32.CreateFileW(AsWide(path.c_str()), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  record.opened = static_cast<bool>(file);
  if (file) {
    std::vector<unsigned char> bytes(kHeaderBytes);
    DWORD read = 0;
    // A failed read counts as zero bytes, so the zeroed buffer is never parsed as file content; a
    // shorter file passes just its own length.
    if (!win32.ReadFile(file.Get(), bytes.data(), kHeaderBytes, &read, nullptr)) read = 0;
    record.image = ReadProgramImage(bytes.data(), read);
  } else {
    record.open_error = win32.GetLastError();
  }
  JudgeProgramImage(record, report);
}

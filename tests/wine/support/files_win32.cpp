/*
 * Reads and writes whole files through Win32 handles that close when each function returns.
 * ReadWideText and ReadLines build on ReadBytes, so a file that cannot be opened looks to them
 * like an empty one. WaitForFile polls FileExists and so tells only that the name is there, not
 * that its writer has finished.
 */
#include "tests/wine/support/files_win32.h"

#include <algorithm>

#include "platform/win32/unique_handle.h"

namespace {

constexpr DWORD kPollMs = 20;

}  // namespace

std::string ReadBytes(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::string();
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}

std::wstring ReadWideText(const std::wstring& path) {
  const std::string bytes = ReadBytes(path);
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  // Copies whole units only: of 7 bytes, 6 are copied into 3 units.
  std::copy(bytes.begin(), bytes.begin() + text.size() * sizeof(wchar_t),
            reinterpret_cast<char*>(text.data()));
  return text;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  const std::string text = ReadBytes(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    // Skips the CR LF. With "a\r\n\r\nb" start goes 0, 3, 5 and then 8, past the size of 6, which
    // ends the loop.
    start = end + 2;
  }
  return lines;
}

bool WriteBytes(const std::wstring& path, const std::string& text) {
  UniqueHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitForFile(const std::wstring& path, DWORD timeout_ms) {
  const ULONGLONG start = GetTickCount64();
  while (!FileExists(path)) {
    // Checked after the look for the file, so a timeout of 0 still gets one look.
    if (GetTickCount64() - start >= timeout_ms) return false;
    Sleep(kPollMs);
  }
  return true;
}

int64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32.
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

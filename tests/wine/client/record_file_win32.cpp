/*
 * Opens the file, writes once and closes it again on each call, so nothing is buffered and no
 * handle outlives a call. Appending and replacing share that path and differ only in the access
 * right and disposition they pass down; finding a module's directory stands apart from both.
 */
#include "record_file_win32.h"

#include <string>

#include "platform/win32/unique_handle.h"

namespace {

bool WriteFileWith(const std::wstring& path, DWORD access, DWORD disposition, const void* bytes, DWORD size) {
  UniqueHandle file(CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), bytes, size, &written, nullptr) && written == size;
}

}  // namespace

std::wstring ModuleDirectory(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A name that does not fit is cut and the returned length equals the buffer size, so only a
    // smaller length proves the name whole. Otherwise the buffer doubles: 260, 520, 1040.
    const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool AppendToFile(const std::wstring& path, const void* bytes, DWORD size) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA makes the system place the write at the file's
  // current end, whatever other processes have added meanwhile.
  return WriteFileWith(path, FILE_APPEND_DATA, OPEN_ALWAYS, bytes, size);
}

bool WriteWholeFile(const std::wstring& path, const void* bytes, DWORD size) {
  return WriteFileWith(path, GENERIC_WRITE, CREATE_ALWAYS, bytes, size);
}

bool AppendNumberLine(const std::wstring& path, unsigned long long number) {
  const std::string line = std::to_string(number) + "\r\n";
  return AppendToFile(path, line.data(), static_cast<DWORD>(line.size()));
}

/*
 * Finds, fills, lists and removes folders by joining names straight onto a folder's path, which is
 * why that path has to end in a backslash. Programs are copied from the folder of the running
 * executable. RemoveFolder calls itself for subfolders, and DrivelessName asks Wine for a path's
 * Unix form.
 */
#include "tests/wine/support/folders_win32.h"

#include <windows.h>

#include <algorithm>

namespace {

constexpr DWORD kRemoveRetryMs = 20;
constexpr int kRemoveAttempts = 50;

}  // namespace

std::wstring BuildDirectory() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return FolderOf(path);
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the folder is empty.
std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L"\\/") + 1); }

bool CopyFromBuild(const std::wstring& source_name, const std::wstring& target_path) {
  return CopyFileW((BuildDirectory() + source_name).c_str(), target_path.c_str(), FALSE) != FALSE;
}

bool MakeFolder(const std::wstring& folder) {
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CreateFolders(const std::wstring& base, const std::wstring& relative) {
  for (std::size_t end = relative.find(L'\\'); end != std::wstring::npos;
       end = relative.find(L'\\', end + 1)) {
    // Each backslash ends one folder, so parents come before children: "a\b\" makes a, then a\b.
    // Results are ignored here because the check after the loop decides.
    MakeFolder(base + relative.substr(0, end));
  }
  return GetFileAttributesW((base + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveFolder(const std::wstring& folder) {
  // Up to 50 attempts 20 ms apart, about a second of waiting for one folder; a subfolder makes its
  // own attempts within each attempt of its parent.
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          RemoveFolder(folder + name + L"\\");
        } else {
          DeleteFileW((folder + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      // The search has to be closed before RemoveDirectoryW, since an open search handle keeps the
      // folder in use.
      FindClose(search);
    }
    if (RemoveDirectoryW(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    Sleep(kRemoveRetryMs);
  }
}

std::vector<std::wstring> FileNamesIn(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The order in which FindNextFileW gives names depends on the file system, hence the sort.
  std::sort(names.begin(), names.end());
  return names;
}

std::wstring DrivelessName(const std::wstring& path) {
  // Wine's kernel32 has it; the text comes from the process heap.
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  // Looked up at run time because Windows has no such export; a null address therefore means not
  // under Wine.
  const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (address == nullptr) return std::wstring();
  const auto to_unix = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(address));
  char* unix_name = to_unix(path.c_str());
  if (unix_name == nullptr) return std::wstring();
  std::wstring name = L"\\\\?\\unix";
  for (const char* unit = unix_name; *unit != '\0'; ++unit) {
    // Going through unsigned char keeps a byte such as 0xC3 at U+00C3; a signed char would be
    // extended to 0xFFC3.
    name += *unit == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*unit));
  }
  HeapFree(GetProcessHeap(), 0, unix_name);
  if (!path.empty() && path.back() == L'\\' && name.back() != L'\\') name += L'\\';
  return name;
}

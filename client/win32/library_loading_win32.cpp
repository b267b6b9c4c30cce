#include "client/win32/library_loading_win32.h"

#include <new>
#include <string>

#include "client/win32/client_calls_win32.h"
#include "client/win32/module_file_name_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "support/module_path.h"

namespace {

bool IsBareFileName(const char16_t* name) {
  if (name == nullptr || *name == u'\0') return false;
  for (const char16_t* unit = name; *unit != u'\0'; ++unit) {
    if (*unit == u'\\' || *unit == u'/' || *unit == u':') return false;
  }
  return true;
}

}  // namespace

HMODULE LoadLibraryBesideModule(HMODULE module, const char16_t* file_name) {
  if (!IsBareFileName(file_name)) return nullptr;
  try {
    std::u16string path = ReadModuleFileName(module);
    // Only from a folder that the server would be started from too: a
    // relative one would be looked up from the current directory.
    if (GetModuleFileDirectory(path).empty()) return nullptr;
    const std::size_t folder_end = path.find_last_of(u"\\/");
    if (folder_end == std::u16string::npos) return nullptr;
    path.resize(folder_end + 1);
    path += file_name;
    return win32.LoadLibraryExW(AsWide(path.c_str()), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HMODULE LoadLibraryBesideClientWithoutSearchFlags(const char16_t* file_name) {
  try {
    // The setting is process-wide: read it first, to put it back after the
    // load. Nothing set reads as an empty text, and restores as the default.
    std::wstring previous;
    for (DWORD units = MAX_PATH;;) {
      previous.assign(units, L'\0');
      const DWORD written = client_win32.GetDllDirectoryW(units, previous.data());
      if (written < units) {
        previous.resize(written);
        break;
      }
      units = written + 1;  // written: the size needed, its terminator included
    }
    client_win32.SetDllDirectoryW(L"");
    HMODULE library = LoadLibraryBesideModule(nullptr, file_name);
    client_win32.SetDllDirectoryW(previous.empty() ? nullptr : previous.c_str());
    return library;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

HMODULE LoadLibraryFromClientFolder(const char16_t* file_name) {
  if (!IsBareFileName(file_name)) return nullptr;
  HMODULE library = win32.LoadLibraryExW(AsWide(file_name), nullptr,
                                         LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Windows 7 without the update that brought these search flags refuses
  // them as an invalid parameter.
  if (library == nullptr && win32.GetLastError() == ERROR_INVALID_PARAMETER) {
    library = LoadLibraryBesideClientWithoutSearchFlags(file_name);
  }
  return library;
}

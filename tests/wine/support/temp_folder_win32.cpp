#include "tests/wine/support/temp_folder_win32.h"

#include <windows.h>

#include <atomic>

#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/process_walk_win32.h"

namespace {

// Names tried for a fresh folder before giving up.
constexpr int kFolderAttempts = 1000;

std::atomic<unsigned> folder_count{0};

}  // namespace

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return;
  // Process ids come round again soon under Wine, and a run that was cut
  // short leaves its folders behind: a name that is taken is skipped.
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
    const std::wstring path = std::wstring(temp) + L"vq_wine_" + std::to_wstring(GetCurrentProcessId()) +
                              L"_" + std::to_wstring(++folder_count) + L"\\";
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      path_ = path;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  EndProcessesIn(path_, 0);
  RemoveFolder(path_);
}

bool TempFolder::CopyFromBuild(const std::wstring& source_name, const std::wstring& target_name) const {
  return !path_.empty() && ::CopyFromBuild(source_name, File(target_name));
}

bool TempFolder::WriteText(const std::wstring& name, const std::string& text) const {
  return WriteBytes(File(name), text);
}

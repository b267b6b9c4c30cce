// The Windows build's unit suite reads the error table's JSON from its own
// folder, where the build copies it.
#include <windows.h>

#include <string>

#include "tests/unit/errors/error_table_json_path.h"

std::filesystem::path ErrorTableJsonPath() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1) + L"vq_error_codes.json";
}

/*
 * Asks the ntdll.dll already loaded in the process for wine_get_version; a missing or empty
 * version text becomes a placeholder, because IsWine takes an empty result for Windows.
 */
#include "tests/wine/support/wine_version_win32.h"

#include <windows.h>

std::string WineVersion() {
  using WineGetVersion = const char*(CDECL*)();
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return std::string();
  const auto wine_get_version = reinterpret_cast<WineGetVersion>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "wine_get_version")));
  if (wine_get_version == nullptr) return std::string();
  const char* version = wine_get_version();
  return version != nullptr && version[0] != '\0' ? version : "(no version)";
}

// vqLogger.dll, the reference logging library: it appends every text handed
// to Logger_LogMessage_utf16 to vqLogger.log beside the DLL, one entry per
// call: a local time stamp "YYYY-MM-DD HH:MM:SS.mmm", a blank, the text
// unchanged (line feeds inside it stay), then CR LF. The file is UTF-8 without
// a byte order mark; unpaired surrogates are written as U+FFFD.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/unique_handle.h"

namespace {

constexpr wchar_t kLogFileName[] = L"vqLogger.log";
constexpr short kAccepted = 1;
constexpr short kNotAccepted = 0;

HMODULE this_module = nullptr;

// The log file's path: the DLL's own directory and kLogFileName; empty when
// the DLL's path cannot be read.
std::wstring LogFilePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(this_module, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::wstring();
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // the name was cut: grow and read again
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + kLogFileName;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::wstring TimeStamp() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  wchar_t stamp[32] = {};
  swprintf(stamp, 32, L"%04u-%02u-%02u %02u:%02u:%02u.%03u ", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond, now.wMilliseconds);
  return stamp;
}

// Appends entry with one write, so that entries of processes logging at the
// same time never interleave. False when the file cannot be opened or written.
bool AppendToLog(const std::string& entry) {
  const std::wstring path = LogFilePath();
  if (path.empty()) return false;
  UniqueHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.Get(), entry.data(), static_cast<DWORD>(entry.size()), &written, nullptr) &&
         written == entry.size();
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    this_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// Returns 1 when the text was written to the log, 0 when text is null or the
// log file cannot be written.
extern "C" __declspec(dllexport) short WINAPI Logger_LogMessage_utf16(const wchar_t* text) {
  if (text == nullptr) return kNotAccepted;
  return AppendToLog(Utf8(TimeStamp() + text + L"\r\n")) ? kAccepted : kNotAccepted;
}

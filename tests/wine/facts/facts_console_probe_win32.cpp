// A console program that windows_facts starts to see what a process gets:
//   console        exit code 10 with a console window, 11 with a console
//                  but no window, 12 with no console at all
//   names FILE     writes its module file name, a line feed and its current
//                  directory into FILE (UTF-16), exit code 0
//   length         exit code: the length of its command line in units
//   exit N         exit code N (a decimal number, which may be negative)
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

constexpr int kConsoleWindow = 10;
constexpr int kConsoleWithoutWindow = 11;
constexpr int kNoConsole = 12;
constexpr int kBadUsage = 2;

int WriteNames(const wchar_t* file_name) {
  std::wstring module(32768, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  std::wstring directory(32768, L'\0');
  directory.resize(GetCurrentDirectoryW(static_cast<DWORD>(directory.size()), directory.data()));
  const std::wstring text = module + L"\n" + directory;
  const HANDLE file =
      CreateFileW(file_name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
  return wrote ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcscmp(argv[1], L"console") == 0) {
    if (GetConsoleWindow() != nullptr) return kConsoleWindow;
    return GetConsoleCP() != 0 ? kConsoleWithoutWindow : kNoConsole;
  }
  if (argc >= 3 && std::wcscmp(argv[1], L"names") == 0) return WriteNames(argv[2]);
  if (argc >= 2 && std::wcscmp(argv[1], L"length") == 0)
    return static_cast<int>(std::wcslen(GetCommandLineW()));
  if (argc >= 3 && std::wcscmp(argv[1], L"exit") == 0)
    return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  return kBadUsage;
}

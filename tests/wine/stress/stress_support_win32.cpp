/*
 * Helpers with which tests start, find and kill processes and read back what those left in files.
 * The searches by executable and by folder share one walk and differ only in how they compare
 * normalised image paths. Nothing is kept between calls, so each result is a snapshot that later
 * starts, exits or writes make stale.
 */
#include "stress_support_win32.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>

namespace {

// The ids of the running processes whose normalised image path satisfies matches.
std::vector<DWORD> RunningProcessesWhere(const std::function<bool(const std::wstring&)>& matches) {
  std::vector<DWORD> found;
  for (const UniqueHandle& process : OpenRunningProcessesWhere(0, matches)) {
    found.push_back(GetProcessId(process.Get()));
  }
  return found;
}

}  // namespace

std::vector<DWORD> RunningProcessesOf(const std::wstring& exe_path) {
  const std::wstring wanted = NormalisedPath(exe_path);
  return RunningProcessesWhere([&](const std::wstring& image) { return image == wanted; });
}

std::vector<DWORD> RunningProcessesIn(const std::wstring& folder) {
  // The closing backslash keeps a sibling out: without it, folder "run1" would also match images
  // in "run10". Images in subfolders match too.
  const std::wstring prefix = NormalisedPath(folder) + L"\\";
  return RunningProcessesWhere([&](const std::wstring& image) { return image.rfind(prefix, 0) == 0; });
}

// The pattern is joined on as it is, so folder must end with a separator. Sorted, because the
// search promises no order; no match gives an empty list.
std::vector<std::wstring> FileNamesIn(const std::wstring& folder, const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.emplace_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::vector<std::string>> ReadRecordFields(const std::wstring& path) {
  std::vector<std::vector<std::string>> records;
  for (const std::string& line : ReadLines(path)) {
    std::istringstream fields(line);
    std::vector<std::string> record;
    for (std::string field; fields >> field;) record.push_back(field);
    records.push_back(record);
  }
  return records;
}

// A zero ends each text: "ab", zero, zero, "c" gives "ab" and an empty text, while the unfinished
// "c" is dropped.
std::vector<std::wstring> LoggedTexts(const std::wstring& texts_file) {
  std::vector<std::wstring> texts;
  const std::wstring record = ReadWideText(texts_file);
  std::size_t start = 0;
  for (std::size_t zero = record.find(L'\0'); zero != std::wstring::npos; zero = record.find(L'\0', start)) {
    texts.push_back(record.substr(start, zero - start));
    start = zero + 1;
  }
  return texts;
}

ULONGLONG NowMs() { return GetTickCount64(); }

// Unsigned, then signed: 4294967287 becomes "4294967287 (-9)".
std::string DescribeExitCode(DWORD code) {
  return std::to_string(code) + " (" + std::to_string(static_cast<int32_t>(code)) + ")";
}

std::string Printable(const std::wstring& text) {
  std::string printable;
  for (wchar_t unit : text) {
    if (unit == L'\n') {
      printable += "\\n";
    } else {
      printable += unit >= 0x20 && unit < 0x80 ? static_cast<char>(unit) : '?';
    }
  }
  return printable;
}

// The new process runs nothing until the caller resumes info.thread.
StartedProcess StartSuspended(const std::wstring& program, const std::wstring& arguments,
                              const std::wstring& directory) {
  // A writable string, since CreateProcessW may modify the buffer it is given.
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  StartedProcess started;
  if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                     directory.c_str(), &startup, &created)) {
    started.info.process = UniqueHandle(created.hProcess);
    started.info.thread = UniqueHandle(created.hThread);
    started.info.process_id = created.dwProcessId;
  }
  return started;
}

// Termination is only requested by TerminateProcess, so the wait, which needs SYNCHRONIZE,
// confirms the end.
bool KillProcess(DWORD process_id, DWORD timeout_ms) {
  UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id));
  if (!process) return false;
  TerminateProcess(process.Get(), 1);
  return WaitForSingleObject(process.Get(), timeout_ms) == WAIT_OBJECT_0;
}

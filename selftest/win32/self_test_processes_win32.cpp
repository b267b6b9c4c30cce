/*
 * Finds running processes and ends those that a test program left behind. One way is by descent:
 * TakeALookInto feeds snapshots into each ProcessFamily while the program runs, and EndDescendants
 * later ends what the family has gathered, so a look has to come before it. The other,
 * EndProcessesInFolder, needs no earlier look and goes by where each executable lies. Both end all
 * their targets first, then wait for them, and return the names of the programs they ended.
 */
#include "selftest/win32/self_test_processes_win32.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cwctype>

#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_calls.h"
#include "selftest/win32/self_test_calls_win32.h"
#include "selftest/win32/self_test_system_win32.h"

namespace {

// The limit holds for each process and the waits follow one another, so three that do not end cost
// up to 30 seconds.
constexpr DWORD kEndWaitMs = 10000;

std::wstring UpperCase(std::wstring text) {
  for (wchar_t& unit : text) unit = static_cast<wchar_t>(std::towupper(unit));
  return text;
}

}  // namespace

std::wstring ImageOf(HANDLE process) {
  std::wstring image(32768, L'\0');
  DWORD length = static_cast<DWORD>(image.size());
  if (!win32.QueryFullProcessImageNameW(process, 0, image.data(), &length)) return std::wstring();
  image.resize(length);
  return image;
}

// Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is kept.
std::string FileNameOf(const std::wstring& path) {
  return Utf8FromWide(path.substr(path.find_last_of(L"\\/") + 1));
}

bool IsConsoleHost(const std::string& program) {
  return Utf8FromWide(UpperCase(WideFromUtf8(program))) == "CONHOST.EXE";
}

uint64_t CreationTime(HANDLE process) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  if (!selftest_win32.GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (static_cast<uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::vector<std::string> EndDescendants(const ProcessFamily& family,
                                        const std::vector<DWORD>& already_ended) {
  // The handles stay open past the loop, so that the waits below reach the same processes even
  // when their identifiers are free again.
  std::vector<UniqueHandle> ended;
  std::vector<std::string> programs;
  for (const SeenProcess& seen : family.Descendants()) {
    if (std::find(already_ended.begin(), already_ended.end(), seen.id) != already_ended.end()) continue;
    UniqueHandle process(win32.OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, seen.id));
    // Ended already, or its identifier now another process's.
    if (!process || CreationTime(process.Get()) != seen.created) continue;
    // A process that has ended can still be opened while someone holds a handle to it; it is left
    // out of the names returned.
    if (win32.WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) continue;
    const std::string program = FileNameOf(ImageOf(process.Get()));
    // The console host of the program's console ends with its last process.
    if (IsConsoleHost(program)) continue;
    if (win32.TerminateProcess(process.Get(), kEndedAtLimitExitCode)) {
      programs.push_back(program);
      ended.push_back(std::move(process));
    }
  }
  for (const UniqueHandle& process : ended) win32.WaitForSingleObject(process.Get(), kEndWaitMs);
  return programs;
}

std::vector<std::string> EndProcessesInFolder(const std::wstring& folder) {
  const UniqueHandle snapshot(selftest_win32.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  const std::wstring prefix = LongPath(folder);
  std::vector<UniqueHandle> ended;
  std::vector<std::string> programs;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = selftest_win32.Process32FirstW(snapshot.Get(), &entry); more;
       more = selftest_win32.Process32NextW(snapshot.Get(), &entry)) {
    // The runner would end itself if its own executable lay in the folder.
    if (entry.th32ProcessID == win32.GetCurrentProcessId()) continue;
    UniqueHandle process(win32.OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    const std::wstring image = ImageOf(process.Get());
    // The prefix's trailing backslash keeps neighbours apart: "C:\T\a\" matches "C:\T\a\x.exe" but
    // not "C:\T\ab\x.exe".
    if (image.empty() || !StartsWithName(LongPath(image), prefix)) continue;
    if (win32.TerminateProcess(process.Get(), kEndedAtLimitExitCode)) {
      programs.push_back(FileNameOf(image));
      ended.push_back(std::move(process));
    }
  }
  for (const UniqueHandle& process : ended) win32.WaitForSingleObject(process.Get(), kEndWaitMs);
  return programs;
}

void TakeALookInto(const std::vector<ProcessFamily*>& families) {
  if (families.empty()) return;
  const UniqueHandle snapshot(selftest_win32.CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  // One snapshot is copied and serves every family, so that all of them judge the same moment.
  std::vector<PROCESSENTRY32W> entries;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = selftest_win32.Process32FirstW(snapshot.Get(), &entry); more;
       more = selftest_win32.Process32NextW(snapshot.Get(), &entry)) {
    entries.push_back(entry);
  }
  for (ProcessFamily* family : families) {
    std::vector<SeenProcess> seen;
    for (const PROCESSENTRY32W& listed : entries) {
      // A known parent brings in new children, a known identifier of its own brings in members
      // seen before; other processes are not opened.
      if (!family->Knows(listed.th32ParentProcessID) && !family->Knows(listed.th32ProcessID)) continue;
      const UniqueHandle process(
          win32.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, listed.th32ProcessID));
      const uint64_t created = process ? CreationTime(process.Get()) : 0;
      if (created != 0)
        seen.push_back(SeenProcess{listed.th32ProcessID, listed.th32ParentProcessID, created});
    }
    family->Take(seen);
  }
}

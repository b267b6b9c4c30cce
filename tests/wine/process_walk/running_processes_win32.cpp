/*
 * Walks one snapshot of the system's processes and opens each in turn, moving into the result just
 * the handles of running processes whose image path the caller's predicate accepts.
 */
#include "tests/wine/process_walk/running_processes_win32.h"

#include <tlhelp32.h>

std::vector<UniqueHandle> OpenRunningProcesses(
    DWORD access, const std::function<bool(const std::wstring& image)>& matches) {
  std::vector<UniqueHandle> found;
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return found;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    UniqueHandle process(
        OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    // An ended process may still be listed while someone holds a handle to it.
    if (WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) continue;
    wchar_t image[MAX_PATH * 4] = {};
    DWORD size = MAX_PATH * 4;
    // size goes in as the buffer's capacity and comes back as the path's length without its
    // terminator.
    if (!QueryFullProcessImageNameW(process.Get(), 0, image, &size)) continue;
    if (matches(std::wstring(image, size))) found.push_back(std::move(process));
  }
  return found;
}

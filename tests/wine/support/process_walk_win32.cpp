/*
 * Finds running processes by the path of their executable. OpenRunningProcessesWhere walks a
 * system snapshot, opens each process it may and hands its normalised path to a test; the
 * functions for one executable or a whole folder differ only in that test and in the access they
 * ask for. Open handles are passed along rather than ids, because an id can be given to a new
 * process once the old one is gone.
 */
#include "tests/wine/support/process_walk_win32.h"

#include <tlhelp32.h>

#include <algorithm>

#include "tests/wine/support/processes_win32.h"

namespace {

constexpr DWORD kPollMs = 10;

// The image path of a process in folder begins with this.
std::wstring ImagePrefixOf(const std::wstring& folder) { return NormalisedPath(folder) + L"\\"; }

std::vector<UniqueHandle> OpenProcessesIn(const std::wstring& folder, DWORD access) {
  // The prefix ends in a backslash, so C:\T\RUN matches C:\T\RUN\A.EXE but not C:\T\RUN2\A.EXE.
  const std::wstring prefix = ImagePrefixOf(folder);
  return OpenRunningProcessesWhere(access,
                                   [&](const std::wstring& image) { return image.rfind(prefix, 0) == 0; });
}

std::vector<DWORD> IdsOf(const std::vector<UniqueHandle>& processes) {
  std::vector<DWORD> ids;
  for (const UniqueHandle& process : processes) ids.push_back(GetProcessId(process.Get()));
  return ids;
}

}  // namespace

std::wstring NormalisedPath(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  for (wchar_t& unit : path) {
    // Only ASCII letters are folded; two paths that differ in the case of another letter stay
    // different.
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
  }
  return path;
}

std::vector<UniqueHandle> OpenRunningProcessesWhere(DWORD access,
                                                    const std::function<bool(const std::wstring&)>& matches) {
  std::vector<UniqueHandle> found;
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return found;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless dwSize is set beforehand.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    // The calling process is never among the results, so EndProcessesIn cannot end its own caller.
    if (entry.th32ProcessID == GetCurrentProcessId()) continue;
    // The wait below needs SYNCHRONIZE and the path query needs the limited query right; a process
    // that refuses these or the caller's access is left out.
    UniqueHandle process(
        OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (!process) continue;
    // An ended process may still be listed while someone holds a handle to it.
    if (WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) continue;
    wchar_t image[MAX_PATH * 4] = {};
    DWORD size = MAX_PATH * 4;
    if (!QueryFullProcessImageNameW(process.Get(), 0, image, &size)) continue;
    if (matches(NormalisedPath(std::wstring(image, size)))) found.push_back(std::move(process));
  }
  return found;
}

std::vector<DWORD> RunningProcessesOf(const std::wstring& exe_path) {
  // The walk hands over normalised paths, so the wanted one must be normalised too or it would not
  // compare equal.
  const std::wstring wanted = NormalisedPath(exe_path);
  return IdsOf(OpenRunningProcessesWhere(0, [&](const std::wstring& image) { return image == wanted; }));
}

std::vector<DWORD> RunningProcessesIn(const std::wstring& folder) {
  return IdsOf(OpenProcessesIn(folder, 0));
}

int EndProcessesIn(const std::wstring& folder, DWORD grace_ms) {
  const ULONGLONG start = GetTickCount64();
  std::vector<UniqueHandle> running = OpenProcessesIn(folder, PROCESS_TERMINATE);
  while (!running.empty() && GetTickCount64() - start < grace_ms) {
    Sleep(kPollMs);
    // A fresh walk drops the processes that have ended and picks up those started in the folder
    // meanwhile.
    running = OpenProcessesIn(folder, PROCESS_TERMINATE);
  }
  for (const UniqueHandle& process : running) EndProcess(process.Get(), kEndWaitMs);
  // Counts the processes that outlasted the grace time; 0 means that none had to be ended here.
  return static_cast<int>(running.size());
}

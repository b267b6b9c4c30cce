/*
 * Starts benchmark programs, times and samples them, and handles the folders their copies run in.
 * StartChild stamps the clock just before creation; FinishTimed or FinishSampled then waits on
 * that Child and hands the wait's result to Ended, which works out the elapsed time or terminates
 * the process. The folder functions join paths by plain concatenation, so a folder must end with a
 * backslash. Running processes are ended before their folder is removed, since a running
 * executable cannot be deleted.
 */
#include "bench/bench_process_win32.h"

#include <psapi.h>

#include <algorithm>
#include <vector>

#include "tests/wine/process_walk/running_processes_win32.h"

namespace {

// Bounds the wait after TerminateProcess, which only requests the end and returns before the
// process is gone.
constexpr DWORD kTerminatedWaitMs = 5000;
constexpr DWORD kSampleEveryMs = 1;
// The pause between two tries in both EndProcessesIn and RemoveFolderFiles; with kRemoveAttempts,
// removal gives up after about half a second of pauses.
constexpr DWORD kPollMs = 10;
// A file of a process that has just ended may stay locked for a moment.
constexpr int kRemoveAttempts = 50;

double CounterFrequency() {
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(frequency.QuadPart);
}

// Paths as the system may report them, made comparable: backslashes, upper case.
std::wstring Comparable(std::wstring path) {
  // For example, C:/Tmp/a.exe becomes C:\TMP\A.EXE. Only a to z change case, so other letters must
  // match exactly.
  std::replace(path.begin(), path.end(), L'/', L'\\');
  for (wchar_t& unit : path) {
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
  }
  return path;
}

// Keeps the largest peak working set and private bytes (the commit charge,
// whose peak the system keeps as PeakPagefileUsage) read so far.
void ReadMemoryPeaks(HANDLE process, TimedRun& run) {
  // The extended structure adds PrivateUsage; cb and the size argument tell the system that the
  // larger form is passed.
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof(counters);
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                            sizeof(counters))) {
    return;
  }
  run.peak_working_set = std::max<uint64_t>(run.peak_working_set, counters.PeakWorkingSetSize);
  run.peak_private_bytes = std::max<uint64_t>(
      run.peak_private_bytes, std::max<uint64_t>(counters.PeakPagefileUsage, counters.PrivateUsage));
}

// The processes whose executable lies in folder, opened for waiting and ending.
std::vector<UniqueHandle> ProcessesIn(const std::wstring& folder) {
  // The trailing backslash of folder matters here: without it, the prefix for client would also
  // match programs in client-no-logger.
  const std::wstring prefix = Comparable(folder);
  return OpenRunningProcesses(
      PROCESS_TERMINATE, [&](const std::wstring& image) { return Comparable(image).rfind(prefix, 0) == 0; });
}

}  // namespace

double CounterToMs(long long counter) {
  // The frequency is fixed at system start and the same for every process, so one reading serves
  // all calls. At 10,000,000 counts a second, 25,000 counts give 2.5 ms.
  static const double frequency = CounterFrequency();
  return static_cast<double>(counter) * 1000.0 / frequency;
}

double NowMs() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return CounterToMs(now.QuadPart);
}

std::wstring ProgramDirectory() {
  std::wstring path(32768, L'\0');
  // GetModuleFileNameW returns the length it wrote, and the resize cuts the buffer down to it.
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

bool MakeFolder(const std::wstring& folder) {
  return CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CopyProgram(const std::wstring& source_name, const std::wstring& folder,
                 const std::wstring& target_name) {
  // The last argument FALSE lets the copy replace a file already there.
  return CopyFileW((ProgramDirectory() + source_name).c_str(), (folder + target_name).c_str(), FALSE) !=
         FALSE;
}

int64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

std::string ReadFileBytes(const std::wstring& path) {
  // Sharing for writing lets the file be read while another process still has it open for writing.
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string bytes;
  if (!file) return bytes;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.append(chunk, read);
  // A failed read ends the loop as the end of the file does, so the bytes read up to then are
  // returned.
  return bytes;
}

Child StartChild(const std::wstring& application, const std::wstring& arguments,
                 const std::wstring& directory) {
  // CreateProcessW may write into the command line, so it needs a modifiable string. The quotes
  // keep a path with spaces together as the first argument.
  std::wstring command_line = L"\"" + application + L"\" " + arguments;
  const std::wstring folder =
      directory.empty() ? application.substr(0, application.find_last_of(L"\\/") + 1) : directory;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  Child child;
  // Taken after the strings are built, so that their cost stays out of the measured time.
  child.created_ms = NowMs();
  if (CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     folder.c_str(), &startup, &created)) {
    child.info.process = UniqueHandle(created.hProcess);
    child.info.thread = UniqueHandle(created.hThread);
    child.info.process_id = created.dwProcessId;
  }
  return child;
}

namespace {

TimedRun Ended(Child& child, TimedRun run, DWORD wait_result) {
  // Read first, so that neither the exit code query nor a termination counts as run time.
  const double now = NowMs();
  // A failed wait is treated like a time-out: the run keeps ended false and elapsed_ms 0, along
  // with any peaks sampled so far.
  if (wait_result != WAIT_OBJECT_0) {
    TerminateProcess(child.info.process.Get(), 1);
    WaitForSingleObject(child.info.process.Get(), kTerminatedWaitMs);
    return run;
  }
  run.elapsed_ms = now - child.created_ms;
  run.ended = GetExitCodeProcess(child.info.process.Get(), &run.exit_code) != FALSE;
  return run;
}

}  // namespace

TimedRun FinishTimed(Child& child, DWORD timeout_ms) {
  if (!child) return TimedRun{};
  return Ended(child, TimedRun{}, WaitForSingleObject(child.info.process.Get(), timeout_ms));
}

TimedRun RunTimed(const std::wstring& application, const std::wstring& arguments, DWORD timeout_ms,
                  const std::wstring& directory) {
  Child child = StartChild(application, arguments, directory);
  return FinishTimed(child, timeout_ms);
}

TimedRun FinishSampled(Child& child, DWORD timeout_ms) {
  if (!child) return TimedRun{};
  TimedRun run;
  // The limit is checked against the clock rather than by counting waits, since a wait of 1 ms can
  // last longer than that.
  const ULONGLONG start = GetTickCount64();
  DWORD wait_result = WAIT_TIMEOUT;
  for (;;) {
    // Reading before the wait gives even a very short process one sample while it may still be
    // running.
    ReadMemoryPeaks(child.info.process.Get(), run);
    wait_result = WaitForSingleObject(child.info.process.Get(), kSampleEveryMs);
    if (wait_result != WAIT_TIMEOUT || GetTickCount64() - start >= timeout_ms) break;
  }
  // Whatever the system still keeps once the process has ended.
  ReadMemoryPeaks(child.info.process.Get(), run);
  return Ended(child, run, wait_result);
}

int EndProcessesIn(const std::wstring& folder, DWORD wait_ms) {
  const ULONGLONG start = GetTickCount64();
  std::vector<UniqueHandle> running = ProcessesIn(folder);
  // Each pass lists the processes afresh, so one started in the meantime is waited for too. With
  // wait_ms 0 the first list is terminated at once.
  while (!running.empty() && GetTickCount64() - start < wait_ms) {
    Sleep(kPollMs);
    running = ProcessesIn(folder);
  }
  for (const UniqueHandle& process : running) {
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), kTerminatedWaitMs);
  }
  return static_cast<int>(running.size());
}

void RemoveFolderFiles(const std::wstring& folder) {
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
          DeleteFileW((folder + found.cFileName).c_str());
      } while (FindNextFileW(search, &found));
      // An open search handle would keep the folder from being removed.
      FindClose(search);
    }
    // A folder that is already gone counts as removed. One with a sub-folder is never empty, so it
    // uses up all attempts and stays.
    if (RemoveDirectoryW(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    Sleep(kPollMs);
  }
}

std::string Narrow(const std::wstring& text) {
  std::string narrow;
  // Units are converted one by one, so a character stored as a surrogate pair becomes two question
  // marks.
  for (wchar_t unit : text) narrow.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return narrow;
}

// vq_bench_driver, the Windows-side benchmark driver: starts the real programs
// with CreateProcessW, times them with QueryPerformanceCounter and prints the
// figures. Nothing is asserted on time; its exit code only says whether every
// benchmark could run (0) or not (1), or that the arguments were wrong (2).
//
//   vq_bench_driver [--runs N] [--cold-runs N] [--kill-runs N] [--kill-pairs N] [--memory-runs N]
//                   [--server-calls N] [--check-runs N]
//
// --kill-pairs: the pairs of whole runs of vqKillPID and the minimal watcher;
// as many as --runs without it.
//
// It runs from the build's bin folder, where all the programs are, and works
// in a folder of its own under the temp directory, removed at the end.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "bench/bench_settings.h"
#include "bench/client_bench_win32.h"
#include "bench/cold_start_bench_win32.h"
#include "bench/server_bench_win32.h"
#include "bench/size_report_win32.h"
#include "bench/terminator_bench_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/process_walk_win32.h"

namespace {

constexpr int kLargestCount = 100000;
constexpr DWORD kLeftoverWaitMs = 5000;

// A count from 1 to kLargestCount; false for anything else.
bool ReadCount(const wchar_t* text, int* count) {
  wchar_t* end = nullptr;
  const long value = std::wcstol(text, &end, 10);
  if (end == text || *end != L'\0' || value < 1 || value > kLargestCount) return false;
  *count = static_cast<int>(value);
  return true;
}

bool ReadArguments(int argc, wchar_t** argv, BenchSettings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring option = argv[i];
    int* target = nullptr;
    if (option == L"--runs") target = &settings.client_runs;
    if (option == L"--cold-runs") target = &settings.cold_runs;
    if (option == L"--kill-runs") target = &settings.kill_runs;
    if (option == L"--kill-pairs") target = &settings.kill_pairs;
    if (option == L"--memory-runs") target = &settings.memory_runs;
    if (option == L"--server-calls") target = &settings.server_calls;
    if (option == L"--check-runs") target = &settings.check_runs;
    if (target == nullptr || i + 1 >= argc || !ReadCount(argv[++i], target)) return false;
  }
  return true;
}

std::wstring WorkFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  if (length == 0 || length > MAX_PATH) return std::wstring();
  return std::wstring(temp) + L"vq_bench_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  BenchSettings settings;
  if (!ReadArguments(argc, argv, settings)) {
    std::fprintf(
        stderr,
        "usage: vq_bench_driver [--runs N] [--cold-runs N] [--kill-runs N] [--kill-pairs N] [--memory-runs N]"
        " [--server-calls N] [--check-runs N]"
        " (N from 1 to %d)\n",
        kLargestCount);
    return 2;
  }
  settings.work = WorkFolder();
  if (settings.work.empty() || !MakeFolder(settings.work)) {
    std::fprintf(stderr, "vq_bench_driver: cannot create a work folder under the temp directory\n");
    return 1;
  }

  BenchFigures figures;
  bool all_ran = RunClientBench(settings, figures);
  all_ran = RunColdStartBench(settings, figures) && all_ran;
  all_ran = RunTerminatorBench(settings, figures) && all_ran;
  all_ran = RunServerBench(settings) && all_ran;
  all_ran = RunCheckerBench(settings) && all_ran;
  PrintSizes(figures);

  EndProcessesIn(settings.work, kLeftoverWaitMs);
  RemoveFolder(settings.work);
  return all_ran ? 0 : 1;
}

#include "bench/terminator_bench_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/timed_run_win32.h"
#include "tests/wine/support/clock_win32.h"
#include "tests/wine/support/folders_win32.h"

namespace {

constexpr DWORD kVictimLifetimeMs = 500;
constexpr DWORD kVictimEndMs = 10000;
// Longer than one watch cycle of 10 s, so that a terminator that noticed the
// end only at its next look would still be measured.
constexpr DWORD kTerminatorEndMs = 15000;
constexpr DWORD kTerminatorExitCode = 0xFFFFFFFF;
constexpr double kFileTimeUnitsPerMs = 10000.0;
// As in the client's comparison: each timed run starts on a settled system.
constexpr DWORD kSettleMs = 50;
constexpr wchar_t kTerminator[] = L"vqKillPID.exe";
constexpr wchar_t kMinimalWatcher[] = L"vq_bench_minimal_watcher.exe";

std::wstring WatchArguments(DWORD process_id) {
  return L"/KILL_PID:" + std::to_wstring(process_id) + L" /KILL_PID_TIMEOUT:1";
}

// Meaningful only once the process has ended, since the exit time is undefined before that. It
// stays readable while the handle is open; -1 stands for a failed query.
double ExitTimeMs(HANDLE process) {
  FILETIME creation{};
  FILETIME exit{};
  FILETIME kernel{};
  FILETIME user{};
  if (!GetProcessTimes(process, &creation, &exit, &kernel, &user)) return -1;
  // A FILETIME is a 64-bit count of 100 ns units split into two halves, so 10000 units make one
  // millisecond.
  const ULONGLONG units = (static_cast<ULONGLONG>(exit.dwHighDateTime) << 32) | exit.dwLowDateTime;
  return static_cast<double>(units) / kFileTimeUnitsPerMs;
}

struct WatchRun {
  bool valid = false;
  double by_clock_ms = 0;
  // Stays -1 when either exit time could not be read.
  double by_exit_times_ms = -1;
  uint64_t peak_working_set = 0;
  uint64_t peak_private_bytes = 0;
};

// One victim, one watcher (vqKillPID or the minimal one) watching it with a
// time-out of a minute; the victim must end by itself and the watcher after
// it, with vqKillPID's code.
WatchRun WatchOnce(const std::wstring& directory, const wchar_t* watcher, bool sample) {
  WatchRun result;
  Child victim =
      StartChild(directory + L"vq_bench_victim.exe", std::to_wstring(kVictimLifetimeMs), directory);
  if (!victim) return result;
  Child terminator = StartChild(directory + watcher, WatchArguments(victim.info.process_id), directory);
  if (!terminator) {
    FinishTimed(victim, kVictimEndMs);
    return result;
  }
  TimedRun victim_run;
  TimedRun terminator_run;
  double victim_end = 0;
  bool victim_first = true;
  if (sample) {
    terminator_run = FinishSampled(terminator, kTerminatorEndMs);
    victim_run = FinishTimed(victim, kVictimEndMs);
  } else {
    // Whichever ends first: a terminator that ends before its victim did not watch it.
    const HANDLE both[] = {victim.info.process.Get(), terminator.info.process.Get()};
    victim_first = WaitForMultipleObjects(2, both, FALSE, kVictimEndMs) == WAIT_OBJECT_0;
    victim_end = NowMs();
    victim_run = FinishTimed(victim, kVictimEndMs);
    terminator_run = FinishTimed(terminator, kTerminatorEndMs);
  }
  const double terminator_end = terminator.created_ms + terminator_run.elapsed_ms;
  result.valid = victim_first && victim_run.ended && victim_run.exit_code == 0 && terminator_run.ended &&
                 terminator_run.exit_code == kTerminatorExitCode;
  result.by_clock_ms = terminator_end - victim_end;
  const double victim_exit = ExitTimeMs(victim.info.process.Get());
  const double terminator_exit = ExitTimeMs(terminator.info.process.Get());
  if (victim_exit >= 0 && terminator_exit >= 0) {
    result.by_exit_times_ms = terminator_exit - victim_exit;
    if (result.by_exit_times_ms < 0) result.valid = false;
  }
  result.peak_working_set = terminator_run.peak_working_set;
  result.peak_private_bytes = terminator_run.peak_private_bytes;
  return result;
}

// One watcher's whole run, from CreateProcessW to its end, on a victim that
// has ended already (its handle still held, so that its id stays its own):
// what the watcher itself costs, start-up, one wait that returns at once and
// its way out. 0 when the run failed.
double WholeRunOnEndedVictim(const std::wstring& directory, const wchar_t* watcher) {
  Child victim = StartChild(directory + L"vq_bench_victim.exe", L"0", directory);
  if (!victim) return 0;
  const TimedRun victim_run = FinishTimed(victim, kVictimEndMs);
  if (!victim_run.ended) return 0;
  Sleep(kSettleMs);
  Child child = StartChild(directory + watcher, WatchArguments(victim.info.process_id), directory);
  if (!child) return 0;
  const TimedRun run = FinishTimed(child, kTerminatorEndMs);
  return run.ended && run.exit_code == kTerminatorExitCode ? run.elapsed_ms : 0;
}

// vqKillPID and the minimal watcher, run after run in pairs, in turn one first
// and the other first.
void ComparePairs(const BenchSettings& settings, const std::wstring& directory) {
  std::vector<double> terminator_runs;
  std::vector<double> minimal_runs;
  for (int i = 0; i < settings.warm_up_runs; ++i) {
    WholeRunOnEndedVictim(directory, kTerminator);
    WholeRunOnEndedVictim(directory, kMinimalWatcher);
  }
  const int pairs = settings.kill_pairs > 0 ? settings.kill_pairs : settings.client_runs;
  for (int i = 0; i < pairs; ++i) {
    if (i % 2 == 0) {
      terminator_runs.push_back(WholeRunOnEndedVictim(directory, kTerminator));
      minimal_runs.push_back(WholeRunOnEndedVictim(directory, kMinimalWatcher));
    } else {
      minimal_runs.push_back(WholeRunOnEndedVictim(directory, kMinimalWatcher));
      terminator_runs.push_back(WholeRunOnEndedVictim(directory, kTerminator));
    }
  }
  std::printf(
      "\n%d interleaved pairs, after %d untimed ones: each watcher's whole run, from CreateProcessW to its\n"
      "end, on a victim that has ended already, each run %lu ms after the one before\n",
      pairs, settings.warm_up_runs, kSettleMs);
  PrintSummaryColumns("program");
  PrintSummaryRow("vqKillPID.exe", Summarize(Succeeded(terminator_runs)),
                  pairs - static_cast<int>(Succeeded(terminator_runs).size()));
  PrintSummaryRow("minimal watcher (one wait, ExitProcess)", Summarize(Succeeded(minimal_runs)),
                  pairs - static_cast<int>(Succeeded(minimal_runs).size()));
  std::printf("ratio to the minimal watcher of the same pair (goal: median 1.005 or below)\n");
  PrintRatioColumns();
  PrintRatioRow("vqKillPID.exe", PairRatios(terminator_runs, minimal_runs));
}

}  // namespace

bool RunTerminatorBench(const BenchSettings& settings, BenchFigures& figures) {
  PrintHeading("vqKillPID: from the watched process's end to the terminator's end");
  const std::wstring directory = BuildDirectory();
  std::vector<double> by_clock;
  std::vector<double> by_exit_times;
  std::vector<double> minimal_by_clock;
  int failed = 0;
  int minimal_failed = 0;
  for (int i = 0; i < settings.kill_runs; ++i) {
    const WatchRun run = WatchOnce(directory, kTerminator, false);
    const WatchRun minimal = WatchOnce(directory, kMinimalWatcher, false);
    if (minimal.valid) {
      minimal_by_clock.push_back(minimal.by_clock_ms);
    } else {
      ++minimal_failed;
    }
    if (!run.valid) {
      ++failed;
      continue;
    }
    by_clock.push_back(run.by_clock_ms);
    if (run.by_exit_times_ms >= 0) by_exit_times.push_back(run.by_exit_times_ms);
  }
  for (int i = 0; i < settings.memory_runs; ++i) {
    const WatchRun run = WatchOnce(directory, kTerminator, true);
    if (!run.valid) continue;
    figures.terminator_peak_bytes = std::max(figures.terminator_peak_bytes, run.peak_working_set);
    figures.terminator_private_bytes = std::max(figures.terminator_private_bytes, run.peak_private_bytes);
  }

  std::printf(
      "%d runs: a victim that ends by itself after %lu ms, watched by vqKillPID /KILL_PID:<id> "
      "/KILL_PID_TIMEOUT:1\n",
      settings.kill_runs, kVictimLifetimeMs);
  PrintSummaryColumns("measured");
  const RunSummary clock = Summarize(by_clock);
  PrintSummaryRow("driver's clock (QueryPerformanceCounter)", clock, failed);
  PrintSummaryRow("exit times (GetProcessTimes)", Summarize(by_exit_times),
                  settings.kill_runs - static_cast<int>(by_exit_times.size()));
  PrintSummaryRow("the minimal watcher, driver's clock", Summarize(minimal_by_clock), minimal_failed);
  std::printf("goal: under 50 ms; median %.2f ms, largest %.2f ms\n", clock.median, clock.max);
  ComparePairs(settings, directory);
  std::fflush(stdout);
  return failed < settings.kill_runs;
}

/*
 * Starts child processes and waits for them, either in one wait or in short waits with a reading
 * of the memory counters between them. Both ways finish in one shared step, which computes the
 * elapsed time or ends a child that ran too long. The process handle stays open afterwards, so a
 * caller can still query the ended child.
 */
#include "bench/timed_run_win32.h"

#include <psapi.h>

#include <algorithm>

#include "tests/wine/support/clock_win32.h"

namespace {

constexpr DWORD kSampleEveryMs = 1;

// Keeps the largest peak working set and private bytes (the commit charge,
// whose peak the system keeps as PeakPagefileUsage) read so far.
void ReadMemoryPeaks(HANDLE process, TimedRun& run) {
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

TimedRun Ended(Child& child, TimedRun run, DWORD wait_result) {
  // Read before anything else, so that the exit code query does not add to the measured time.
  const double now = NowMs();
  if (wait_result != WAIT_OBJECT_0) {
    EndProcess(child.info.process.Get(), kEndWaitMs);
    // Peaks sampled so far are kept, while ended stays false and elapsed_ms stays 0.
    return run;
  }
  run.elapsed_ms = now - child.created_ms;
  run.ended = GetExitCodeProcess(child.info.process.Get(), &run.exit_code) != FALSE;
  return run;
}

}  // namespace

Child StartChild(const std::wstring& application, const std::wstring& arguments,
                 const std::wstring& directory) {
  Child child;
  child.created_ms = NowMs();
  // Assigns only the base part, so created_ms keeps the reading taken before the start.
  static_cast<StartedProcess&>(child) = StartProgram(application, arguments, directory);
  return child;
}

TimedRun FinishTimed(Child& child, DWORD timeout_ms) {
  if (!child) return TimedRun{};
  return Ended(child, TimedRun{}, WaitForSingleObject(child.info.process.Get(), timeout_ms));
}

TimedRun FinishSampled(Child& child, DWORD timeout_ms) {
  if (!child) return TimedRun{};
  TimedRun run;
  const ULONGLONG start = GetTickCount64();
  DWORD wait_result = WAIT_TIMEOUT;
  for (;;) {
    ReadMemoryPeaks(child.info.process.Get(), run);
    // This short wait sets the pace of the sampling and also notices the child's end. The time-out
    // is tested after it, so even a timeout_ms of 0 gets a reading.
    wait_result = WaitForSingleObject(child.info.process.Get(), kSampleEveryMs);
    if (wait_result != WAIT_TIMEOUT || GetTickCount64() - start >= timeout_ms) break;
  }
  // Whatever the system still keeps once the process has ended.
  ReadMemoryPeaks(child.info.process.Get(), run);
  return Ended(child, run, wait_result);
}

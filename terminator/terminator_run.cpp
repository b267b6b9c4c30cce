#include "terminator/terminator_run.h"

#include <memory>
#include <string>
#include <utility>

#include "options/keywords.h"
#include "options/option_lookup.h"
#include "terminator/termination_failure_text.h"
#include "terminator/watch_timeout.h"

namespace {

constexpr int32_t kCycle = static_cast<int32_t>(kWatchCycleMilliseconds);

// The single attempt: a process that resists is left alone, and only the
// debugger's channel hears of it.
void TerminateOnce(TerminatorPlatform& platform, WatchedProcess& process, int32_t process_id) {
  const TerminateResult result = process.Terminate(kTerminatedProcessExitCode);
  if (result.succeeded) return;
  const std::u16string text = TerminationFailureText(process_id, result.error, platform);
  platform.DebugOutput(text.c_str());
}

// The one handle is held for the whole watch, so the identifier cannot pass
// to a new process meanwhile, and waiting on it notices the end at once. The
// remaining time is tested before each wait, so a time-out of T ms makes
// ceil(T / 10000) waits before the process is terminated.
void WatchHeldProcess(TerminatorPlatform& platform, WatchedProcess& process, int32_t process_id,
                      int32_t remaining) {
  while (remaining > 0) {
    const ProcessWaitOutcome outcome = process.Wait(kWatchCycleMilliseconds);
    if (outcome == ProcessWaitOutcome::kEnded) return;
    // A wait that the system refuses returns at once; sleeping instead keeps
    // the cycle's length, and the held handle still pins the process.
    if (outcome == ProcessWaitOutcome::kFailed) platform.Sleep(kWatchCycleMilliseconds);
    remaining -= kCycle;  // remaining was above 0, so this stays above -10000
  }
  TerminateOnce(platform, process, process_id);
}

// Where the system grants PROCESS_TERMINATE but not SYNCHRONIZE, the handle
// cannot be waited on: each cycle opens the process anew, closes it again and
// sleeps, and a failed open is taken as the process's end.
void WatchByReopening(TerminatorPlatform& platform, std::unique_ptr<WatchedProcess> process,
                      uint32_t process_id, int32_t remaining) {
  for (;;) {
    if (remaining <= 0) {
      TerminateOnce(platform, *process, static_cast<int32_t>(process_id));
      return;
    }
    process.reset();  // no handle is kept over the sleep
    platform.Sleep(kWatchCycleMilliseconds);
    remaining -= kCycle;
    process = platform.Open(process_id, kProcessTerminateAccess).process;
    if (!process) return;
  }
}

}  // namespace

int32_t RunTerminator(const OptionStore& options, TerminatorPlatform& platform) {
  const int32_t process_id = GetOptionInt(options, kKillPidKeyword);
  if (process_id <= 0) return kTerminatorExitCode;
  const int32_t timeout = WatchTimeoutMilliseconds(GetOptionInt(options, kKillPidTimeoutKeyword));
  const uint32_t id = static_cast<uint32_t>(process_id);

  OpenResult opened = platform.Open(id, kProcessTerminateAccess | kSynchronizeAccess);
  if (opened.process) {
    WatchHeldProcess(platform, *opened.process, process_id, timeout);
    return kTerminatorExitCode;
  }
  // Only a refused right is worth a second try; any other failure means the
  // identifier names no process we could act on.
  if (opened.error != kOpenErrorAccessDenied) return kTerminatorExitCode;
  opened = platform.Open(id, kProcessTerminateAccess);
  if (opened.process) WatchByReopening(platform, std::move(opened.process), id, timeout);
  return kTerminatorExitCode;
}

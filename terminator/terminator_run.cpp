#include "terminator/terminator_run.h"

#include <memory>
#include <string>
#include <utility>

#include "options/option_lookup.h"
#include "protocol/keywords.h"
#include "support/decimal_text.h"
#include "terminator/termination_failure_text.h"
#include "terminator/watch_timeout.h"

using vq::kKillPidKeyword;
using vq::kKillPidTimeoutKeyword;

namespace {

constexpr int32_t kCycle = static_cast<int32_t>(kWatchCycleMilliseconds);
// Windows gives processes identifiers that are multiples of 4, and ignores
// these two bits of an identifier when it opens a process.
constexpr uint32_t kIgnoredIdentifierBits = 3;

// Windows opens the process of identifier & ~3 for any identifier, so a
// mistyped one can open a neighbour. The handle's own identifier settles it;
// a handle without the right to ask is trusted only for an identifier that
// Windows could have given, since only such a one opens exactly its process.
bool BelongsToTheProcessAskedFor(WatchedProcess& process, uint32_t process_id) {
  const uint32_t actual = process.ProcessId();
  if (actual != 0) return actual == process_id;
  return (process_id & kIgnoredIdentifierBits) == 0;
}

// The open of exactly the process asked for. A handle of another process is
// closed again and taken as no process at all (a null process, error 0).
OpenResult OpenTheProcess(TerminatorPlatform& platform, uint32_t process_id, uint32_t access) {
  OpenResult opened = platform.Open(process_id, access);
  if (opened.process && !BelongsToTheProcessAskedFor(*opened.process, process_id)) opened.process.reset();
  return opened;
}

// An open that failed for want of rights leaves a live process unwatched, so
// it is told on the debugger's channel; any other failure means it is gone.
void ReportRefusedOpen(TerminatorPlatform& platform, uint32_t process_id, uint32_t error) {
  if (error != kOpenErrorAccessDenied) return;
  std::u16string text = u"vqKillPID: process ";
  AppendDecimal(text, static_cast<int32_t>(process_id));
  text += u" may not be opened (error code ";
  AppendDecimal(text, AsSigned32(error));
  text += u"), so it is not watched";
  platform.DebugOutput(text.c_str());
}

// The single attempt: a process that resists is left alone, and only the
// debugger's channel hears of it. One that has ended by now (Windows would
// refuse to terminate it) is left alone without a word; a handle that cannot
// be waited on cannot tell, and the attempt is made.
void TerminateOnce(TerminatorPlatform& platform, WatchedProcess& process, int32_t process_id) {
  if (process.Wait(0) == ProcessWaitOutcome::kEnded) return;
  const TerminateResult result = process.Terminate(kTerminatedProcessExitCode);
  if (result.succeeded) return;
  const std::u16string text = TerminationFailureText(process_id, result.error, platform);
  platform.DebugOutput(text.c_str());
}

// Where the handle cannot be waited on (the system refused SYNCHRONIZE, or a
// wait on it failed), each cycle sleeps without a handle and opens the
// process anew; a failed open is taken as the process's end.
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
    OpenResult reopened = OpenTheProcess(platform, process_id, kProcessTerminateAccess);
    if (!reopened.process) {
      ReportRefusedOpen(platform, process_id, reopened.error);
      return;
    }
    process = std::move(reopened.process);
  }
}

// The one handle is held for the whole watch, so the identifier cannot pass
// to a new process meanwhile, and waiting on it notices the end at once. The
// remaining time is tested before each wait, so a time-out of T ms makes
// ceil(T / 10000) waits before the process is terminated. A wait that the
// system refuses hands the rest of the watch to the reopening cycle.
void WatchHeldProcess(TerminatorPlatform& platform, std::unique_ptr<WatchedProcess> process,
                      uint32_t process_id, int32_t remaining) {
  while (remaining > 0) {
    const ProcessWaitOutcome outcome = process->Wait(kWatchCycleMilliseconds);
    if (outcome == ProcessWaitOutcome::kEnded) return;
    if (outcome == ProcessWaitOutcome::kFailed) {
      WatchByReopening(platform, std::move(process), process_id, remaining);
      return;
    }
    remaining -= kCycle;  // remaining was above 0, so this stays above -10000
  }
  TerminateOnce(platform, *process, static_cast<int32_t>(process_id));
}

}  // namespace

int32_t RunTerminator(const OptionStore& options, TerminatorPlatform& platform) {
  const int32_t process_id = GetOptionInt(options, kKillPidKeyword);
  if (process_id <= 0) return kTerminatorExitCode;
  const int32_t timeout = WatchTimeoutMilliseconds(GetOptionInt(options, kKillPidTimeoutKeyword));
  const uint32_t id = static_cast<uint32_t>(process_id);

  OpenResult opened = OpenTheProcess(
      platform, id, kProcessTerminateAccess | kSynchronizeAccess | kQueryLimitedInformationAccess);
  if (opened.process) {
    WatchHeldProcess(platform, std::move(opened.process), id, timeout);
    return kTerminatorExitCode;
  }
  // Only a refused right is worth a second try, with the one right the watch
  // cannot do without; any other failure means the identifier names no
  // process we could act on.
  if (opened.error != kOpenErrorAccessDenied) return kTerminatorExitCode;
  opened = OpenTheProcess(platform, id, kProcessTerminateAccess);
  if (!opened.process) {
    ReportRefusedOpen(platform, id, opened.error);
    return kTerminatorExitCode;
  }
  WatchByReopening(platform, std::move(opened.process), id, timeout);
  return kTerminatorExitCode;
}

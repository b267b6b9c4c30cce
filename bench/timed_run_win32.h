#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "tests/wine/support/processes_win32.h"

// What only the benchmark driver does with the programs it starts: times
// them from their creation to their end, and samples their memory peaks.

// A started process, and when its creation began.
struct Child : StartedProcess {
  double created_ms = 0;  // NowMs() just before CreateProcessW
};

// Starts application with the command line "\"application\" arguments" in
// directory, as StartProgram does, noting the time. An empty Child when
// CreateProcessW fails.
Child StartChild(const std::wstring& application, const std::wstring& arguments,
                 const std::wstring& directory);

struct TimedRun {
  bool ended = false;               // false: not started, or terminated after the time-out
  DWORD exit_code = 0;              // the whole 32-bit code when ended
  double elapsed_ms = 0;            // from just before CreateProcessW to the wait's return
  uint64_t peak_working_set = 0;    // bytes; 0 unless sampled
  uint64_t peak_private_bytes = 0;  // bytes of private commit; 0 unless sampled
};

// Waits up to timeout_ms for child and times it from its creation; a child
// still running then is terminated.
TimedRun FinishTimed(Child& child, DWORD timeout_ms);

// Waits for child as FinishTimed does, reading its peak working set and
// private bytes about every millisecond while it runs (the counters of an
// ended process are gone under Wine); the largest readings are kept.
TimedRun FinishSampled(Child& child, DWORD timeout_ms);

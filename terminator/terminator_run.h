#pragma once

#include <cstdint>

#include "options/option_store.h"
#include "terminator/terminator_platform.h"

// One cycle of the watch: the longest wait on the process between two looks.
inline constexpr uint32_t kWatchCycleMilliseconds = 10000;
// The exit code that a terminated process is given.
inline constexpr uint32_t kTerminatedProcessExitCode = 0xFFFFFFFF;
// The terminator's own exit code, whatever happened (4294967295 unsigned).
inline constexpr int32_t kTerminatorExitCode = -1;

// The whole watch, after the command line has been parsed into options: the
// process of /KILL_PID: is terminated once when the
// time-out of /KILL_PID_TIMEOUT: has run out, unless it ends first. An
// identifier of 0 or below, a process that cannot be opened (a refusal for
// want of rights is told on the debugger's channel), or a handle that belongs
// to another process than the identifier's ends the watch at once. Returns
// kTerminatorExitCode on every path, failures included.
int32_t RunTerminator(const OptionStore& options, TerminatorPlatform& platform);

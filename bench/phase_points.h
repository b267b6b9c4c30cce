#pragma once

#include <cstddef>

// The fixed points of one client run at which the benchmark build of the
// client reads QueryPerformanceCounter, in the order in which a run passes
// them. The driver adds its own reading just before CreateProcessW and the
// one when its wait for the process returns.
enum class PhasePoint : std::size_t {
  kFirstStatic,            // the first of the entry's process-wide objects is constructed
  kLoggerLoadBegins,       // just before the logger is constructed
  kLoggerLoaded,           // just after it
  kEntry,                  // wWinMain begins
  kCommandLineRead,        // the option store is filled
  kRunGuardCreateBegins,   // the run guard's CreateMutexW is called
  kRunGuardCreated,        // and has returned
  kRunGuardTaken,          // its wait has returned
  kBuffersAskedFor,        // the first message buffer's pages are asked for
  kBuffersObtained,        // the second's have come
  kPipeCallBegins,         // the first pipe call is made
  kPipeCallEnded,          // and has returned
  kBuffersFreeBegins,      // the first message buffer's pages are given back
  kBuffersFreed,           // and the second's
  kRunGuardReleaseBegins,  // the run guard's ReleaseMutex is called
  kRunGuardReleased,       // and has returned
  kRunGuardCloseBegins,    // its handle is about to be closed
  kRunGuardClosed,         // and is closed
  kRunEnded,               // wWinMain returns
  kLoggerFreeBegins,       // just before the logger is destroyed
  kLoggerFreed,            // just after it
  kLastStatic,             // the last of the entry's process-wide objects is destroyed
  kCount
};

inline constexpr std::size_t kPhasePointCount = static_cast<std::size_t>(PhasePoint::kCount);

// The file, beside the benchmark build of the client, into which it writes its
// readings when it ends: one line of kPhasePointCount decimal counter values
// (0 for a point the run did not pass), separated by blanks.
inline constexpr wchar_t kPhaseStampsFileName[] = L"phase-stamps.txt";

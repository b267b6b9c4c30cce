#pragma once

#include <cstddef>

#include "client/client_platform.h"

// Hooks at fixed points of one client run, where a build of the client may
// take readings. The shipped vqPipeClient.exe links phase_hooks_off_win32.cpp,
// in which every hook does nothing; the benchmark build links recording ones
// that stamp the time at each point and leave the readings beside the
// program when it ends.

// The points, in the order in which a run passes them.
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
  kRunEnded,               // the run returns to wWinMain
  kLoggerFreeBegins,       // just before the logger is destroyed
  kLoggerFreed,            // just after it
  kLastStatic,             // the last of the entry's process-wide objects is destroyed
  kCount
};

// The run passes point.
void StampPhase(PhasePoint point);

// The platform that the run uses, given the real one: the real one itself, or
// one that stamps the points inside the run (the run guard's calls, the
// message buffers' pages and the first pipe call) and passes every call on.
ClientPlatform& PlatformForRun(ClientPlatform& real);

// Stamps one point when it is constructed and another when it is destroyed.
class PhaseStampScope {
 public:
  PhaseStampScope(PhasePoint on_construction, PhasePoint on_destruction) : on_destruction_(on_destruction) {
    StampPhase(on_construction);
  }
  ~PhaseStampScope() { StampPhase(on_destruction_); }
  PhaseStampScope(const PhaseStampScope&) = delete;
  PhaseStampScope& operator=(const PhaseStampScope&) = delete;

 private:
  PhasePoint on_destruction_;
};

// The shipped client's phase hooks: none of them does anything.
#include "client/win32/phase_hooks_win32.h"

void StampPhase(PhasePoint) {}

ClientPlatform& PlatformForRun(ClientPlatform& real) { return real; }

#pragma once

#include <cstddef>

#include "client/win32/phase_hooks_win32.h"

// The fixed points of one client run at which the benchmark build of the
// client reads QueryPerformanceCounter are the client's phase hooks
// (PhasePoint). The driver adds its own reading just before CreateProcessW
// and the one when its wait for the process returns.
inline constexpr std::size_t kPhasePointCount = static_cast<std::size_t>(PhasePoint::kCount);

// The file, beside the benchmark build of the client, into which it writes its
// readings when it ends: one line of kPhasePointCount decimal counter values
// (0 for a point the run did not pass), separated by blanks.
inline constexpr wchar_t kPhaseStampsFileName[] = L"phase-stamps.txt";

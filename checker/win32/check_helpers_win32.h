#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "checker/end_advice.h"
#include "platform/win32/win32_calls.h"

// Small pieces that the checks share: numbers as the report writes them,
// and a bounded look at a process's end.

inline std::string Decimal(long long number) { return std::to_string(number); }
// An exit code as the signed number the contract's codes are.
inline std::string Signed(DWORD code) { return Decimal(static_cast<int32_t>(code)); }
// The milliseconds since the tick count since, as text.
inline std::string ElapsedMs(ULONGLONG since) {
  return Decimal(static_cast<long long>(win32.GetTickCount64() - since));
}

// True, with its exit code, when process has ended or ends within wait_ms.
inline bool Ended(HANDLE process, DWORD wait_ms, DWORD& code) {
  if (win32.WaitForSingleObject(process, wait_ms) != WAIT_OBJECT_0) return false;
  code = 0;
  win32.GetExitCodeProcess(process, &code);
  return true;
}

// True, with what its end tells, when server (if any) has ended or ends
// within wait_ms: a client that met a missing or dropped pipe then met
// that end. The wait lets a server that is ending finish it.
inline bool EndedWith(HANDLE server, EndMoment moment, EndAdvice& advice, DWORD wait_ms = 200) {
  DWORD code = 0;
  if (server == nullptr || !Ended(server, wait_ms, code)) return false;
  advice = AdviseOnEnd(code, moment);
  return true;
}

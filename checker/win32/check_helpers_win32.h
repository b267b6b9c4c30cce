#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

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

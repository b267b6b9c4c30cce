#pragma once

#include <windows.h>

#include "checker/end_advice.h"
#include "checker/report_numbers.h"
#include "platform/win32/win32_calls.h"

// Bounded looks at a process's end, which the checks record.

// True, with its exit code, when process has ended or ends within wait_ms.
inline bool Ended(HANDLE process, DWORD wait_ms, DWORD& code) {
  if (win32.WaitForSingleObject(process, wait_ms) != WAIT_OBJECT_0) return false;
  code = 0;
  win32.GetExitCodeProcess(process, &code);
  return true;
}

// Looks at process, waiting for its end up to wait_ms; after_ms from since
// (a tick count).
inline ProcessEnd LookAtEnd(HANDLE process, DWORD wait_ms, ULONGLONG since) {
  ProcessEnd end;
  DWORD code = 0;
  end.ended = Ended(process, wait_ms, code);
  end.exit_code = code;
  end.after_ms = win32.GetTickCount64() - since;
  return end;
}

// How long a look at a server that a client met missing or dropping gives
// it to end: a server that is ending then finishes it, so that its end
// explains what the client met.
inline constexpr DWORD kEndingWaitMs = 200;

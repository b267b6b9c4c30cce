#pragma once

#include <windows.h>

struct OverlappedResult {
  bool succeeded = false;
  DWORD bytes = 0;              // transferred, also by a read that ended with ERROR_MORE_DATA
  DWORD error = ERROR_SUCCESS;  // the system's error code when not succeeded
};

// Completes an overlapped operation on handle that has just been started
// (started is what the starting call returned; overlapped.hEvent is its
// event). Succeeded when it succeeded within timeout_ms; otherwise error is
// set (WAIT_TIMEOUT for a late one, which is cancelled and waited for, so
// that its buffer is free again). A read of a message longer than the buffer
// ends with ERROR_MORE_DATA and the bytes of its part.
OverlappedResult FinishOverlapped(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms);

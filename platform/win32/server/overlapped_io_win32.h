#pragma once

#include <windows.h>

// Completes an overlapped operation on handle that has just been started
// (started is what the starting call returned; overlapped.hEvent is its
// event). True when it succeeded within timeout_ms, with *bytes set;
// otherwise false with *error set (WAIT_TIMEOUT for a late one, which is
// cancelled and waited for, so that its buffer is free again). A read of
// a message longer than the buffer ends with ERROR_MORE_DATA and *bytes set.
bool FinishOverlapped(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms, DWORD* bytes,
                      DWORD* error);

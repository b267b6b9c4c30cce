#include "platform/win32/server/overlapped_io_win32.h"

bool FinishOverlapped(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms, DWORD* bytes,
                      DWORD* error) {
  *bytes = 0;
  *error = ERROR_SUCCESS;
  if (!started) {
    *error = GetLastError();
    // A message read that has more to come has still filled the buffer: its
    // count is there to be taken, as after a wait.
    if (*error == ERROR_MORE_DATA) GetOverlappedResult(handle, &overlapped, bytes, FALSE);
    if (*error != ERROR_IO_PENDING) return false;
    *error = ERROR_SUCCESS;
  }
  if (WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
    CancelIo(handle);
    GetOverlappedResult(handle, &overlapped, bytes, TRUE);
    *error = WAIT_TIMEOUT;
    return false;
  }
  if (!GetOverlappedResult(handle, &overlapped, bytes, FALSE)) {
    *error = GetLastError();
    return false;
  }
  return true;
}

#include "platform/win32/server/overlapped_io_win32.h"

OverlappedResult FinishOverlapped(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms) {
  OverlappedResult result;
  if (!started) {
    result.error = GetLastError();
    // A message read that has more to come has still filled the buffer: its
    // count is there to be taken, as after a wait.
    if (result.error == ERROR_MORE_DATA) GetOverlappedResult(handle, &overlapped, &result.bytes, FALSE);
    if (result.error != ERROR_IO_PENDING) return result;
    result.error = ERROR_SUCCESS;
  }
  if (WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
    CancelIo(handle);
    GetOverlappedResult(handle, &overlapped, &result.bytes, TRUE);
    result.error = WAIT_TIMEOUT;
    return result;
  }
  if (!GetOverlappedResult(handle, &overlapped, &result.bytes, FALSE)) {
    result.error = GetLastError();
    return result;
  }
  result.succeeded = true;
  return result;
}

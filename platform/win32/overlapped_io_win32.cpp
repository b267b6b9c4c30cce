#include "platform/win32/overlapped_io_win32.h"

#include "platform/win32/win32_calls.h"

OverlappedResult FinishOverlapped(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms) {
  OverlappedResult result;
  if (started) {
    // Done already: its count is there without a wait.
    result.succeeded = win32.GetOverlappedResult(handle, &overlapped, &result.bytes, FALSE) != FALSE;
    if (!result.succeeded) result.error = win32.GetLastError();
    return result;
  }
  result.error = win32.GetLastError();
  // A message read that has more to come has still filled the buffer: its
  // count is there to be taken, as after a wait.
  if (result.error == ERROR_MORE_DATA) win32.GetOverlappedResult(handle, &overlapped, &result.bytes, FALSE);
  if (result.error != ERROR_IO_PENDING) return result;
  result.error = ERROR_SUCCESS;
  if (win32.WaitForSingleObject(overlapped.hEvent, timeout_ms) != WAIT_OBJECT_0) {
    win32.CancelIo(handle);
    win32.GetOverlappedResult(handle, &overlapped, &result.bytes, TRUE);
    result.error = WAIT_TIMEOUT;
    return result;
  }
  if (!win32.GetOverlappedResult(handle, &overlapped, &result.bytes, FALSE)) {
    result.error = win32.GetLastError();
    return result;
  }
  result.succeeded = true;
  return result;
}

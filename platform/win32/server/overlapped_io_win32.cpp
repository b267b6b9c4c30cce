#include "platform/win32/server/overlapped_io_win32.h"

bool FinishOverlapped(HANDLE handle, OVERLAPPED& overlapped, BOOL started, DWORD timeout_ms, DWORD* bytes,
                      DWORD* error) {
  *bytes = 0;
  *error = ERROR_SUCCESS;
  if (!started && GetLastError() != ERROR_IO_PENDING) {
    *error = GetLastError();
    return false;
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

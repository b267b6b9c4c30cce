// A program that calls a function of Windows 8 (GetSystemTimePreciseAsFileTime):
// what the import list's check must refuse. It is built, never run or shipped.
#include <windows.h>

extern "C" __declspec(dllimport) void WINAPI GetSystemTimePreciseAsFileTime(LPFILETIME time);

int main() {
  FILETIME now{};
  GetSystemTimePreciseAsFileTime(&now);
  return static_cast<int>(now.dwLowDateTime & 1);
}

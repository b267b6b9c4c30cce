// A test stand-in for vqLogger.dll that exports nothing: it loads, records
// each load beside itself (fake_records.h), and offers no function to call.
#include <windows.h>

#include "fake_records.h"
#include "record_file_win32.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    AppendNumberLine(ModuleDirectory(instance) + kLoggerLoadsFile, GetCurrentProcessId());
  }
  return TRUE;
}

// A test stand-in for vqLogger.dll, built several times: FAKE_LOGGER_RESULT
// is what its export answers, FAKE_LOGGER_CDECL 1 makes the export __cdecl
// instead of WINAPI (the mistake of a library that leaves WINAPI out), and a
// FAKE_LOGGER_RAISES other than 0 is an exception code that the export raises
// and leaves unhandled (a library that crashes). Every load and every text is
// recorded beside the DLL (fake_records.h), whatever the answer.
#include <windows.h>

#include <cwchar>
#include <string>

#include "fake_records.h"
#include "record_file_win32.h"

#ifndef FAKE_LOGGER_RESULT
#error "FAKE_LOGGER_RESULT selects the answer"
#endif

#ifndef FAKE_LOGGER_CDECL
#define FAKE_LOGGER_CDECL 0
#endif
#ifndef FAKE_LOGGER_RAISES
#define FAKE_LOGGER_RAISES 0
#endif
#if FAKE_LOGGER_CDECL
#define FAKE_LOGGER_CONVENTION __cdecl
#else
#define FAKE_LOGGER_CONVENTION WINAPI
#endif

namespace {
HMODULE this_module = nullptr;
}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    this_module = instance;
    DisableThreadLibraryCalls(instance);
    AppendNumberLine(ModuleDirectory(instance) + kLoggerLoadsFile, GetCurrentProcessId());
  }
  return TRUE;
}

extern "C" __declspec(dllexport) short FAKE_LOGGER_CONVENTION Logger_LogMessage_utf16(const wchar_t* text) {
  if (text != nullptr) {
    // The terminating zero goes too: it separates the texts in the record.
    AppendToFile(ModuleDirectory(this_module) + kLoggerTextsFile, text,
                 static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t)));
  }
  if (FAKE_LOGGER_RAISES != 0) RaiseException(FAKE_LOGGER_RAISES, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  return FAKE_LOGGER_RESULT;
}

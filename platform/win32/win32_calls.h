#pragma once

#include <windows.h>

// Every Win32 function that vqPipeClient and vqKillPID call, reached through
// one table: the layer writes win32.CreateFileW(...), never CreateFileW(...).
// The table holds the real functions from the first instruction on (it is
// initialised at compile time, so the process-wide objects that run before
// the entry may use it), and a test swaps entries to record what the layer
// hands to Windows, or to fail a call in a way that only some Windows would.
//
// A new function takes one line in VQ_WIN32_CALLS; its entry has the
// function's own parameters and result, with the compiler's default calling
// convention, so that a test may assign a lambda without captures to it.

// The table's entries, by the system functions' own names.
#define VQ_WIN32_CALLS(CALL)                           \
  /* error codes */                                    \
  CALL(GetLastError)                                   \
  CALL(SetLastError)                                   \
  /* command line */                                   \
  CALL(GetCommandLineW)                                \
  /* handles, waits, pauses, memory */                 \
  CALL(CloseHandle)                                    \
  CALL(WaitForSingleObject)                            \
  CALL(Sleep)                                          \
  CALL(VirtualAlloc)                                   \
  CALL(VirtualFree)                                    \
  /* pipe open and exchange */                         \
  CALL(CreateFileW)                                    \
  CALL(WaitNamedPipeW)                                 \
  CALL(SetNamedPipeHandleState)                        \
  CALL(TransactNamedPipe)                              \
  /* the server's start and the watched process */     \
  CALL(CreateProcessW)                                 \
  CALL(GetExitCodeProcess)                             \
  CALL(OpenProcess)                                    \
  CALL(GetProcessId)                                   \
  CALL(TerminateProcess)                               \
  /* named mutexes */                                  \
  CALL(CreateMutexW)                                   \
  CALL(ReleaseMutex)                                   \
  /* modules and the logging library */                \
  CALL(GetModuleFileNameW)                             \
  CALL(LoadLibraryExW)                                 \
  CALL(GetProcAddress)                                 \
  CALL(FreeLibrary)                                    \
  CALL(SetDllDirectoryW)                               \
  CALL(GetDllDirectoryW)                               \
  CALL(SetThreadErrorMode)                             \
  /* system message text and the debugger's channel */ \
  CALL(FormatMessageW)                                 \
  CALL(LocalFree)                                      \
  CALL(OutputDebugStringW)

namespace win32_calls_detail {

// The entry for a system function: the same parameters and result, with the
// default calling convention.
template <typename Function>
struct Entry;

template <typename Result, typename... Arguments>
struct Entry<Result(WINAPI*)(Arguments...)> {
  using Type = Result (*)(Arguments...);
};

}  // namespace win32_calls_detail

// Each entry starts as a lambda that calls the system function through the
// import table. Its address is a link-time constant; the imported function's
// own is not one for every compiler (clang and Visual C++ read it from the
// import table at run time), which would make the table wait for dynamic
// initialisation.
#define VQ_WIN32_CALL_ENTRY(name)                                                   \
  win32_calls_detail::Entry<decltype(&::name)>::Type name = [](auto... arguments) { \
    return ::name(arguments...);                                                    \
  };

// A plain table of function pointers; a default-constructed one holds the
// real functions.
struct Win32Calls {
  VQ_WIN32_CALLS(VQ_WIN32_CALL_ENTRY)
};

#undef VQ_WIN32_CALL_ENTRY

// The table that the layer calls through.
extern Win32Calls win32;

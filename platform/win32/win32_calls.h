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
  /* handles, waits, pauses */                         \
  CALL(CloseHandle)                                    \
  CALL(WaitForSingleObject)                            \
  CALL(Sleep)                                          \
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
  CALL(GetModuleHandleW)                               \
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

// Calls one system function through the import table. The table holds this
// forwarder's address, a link-time constant, because the imported function's
// own address is not one for every compiler (clang reads it from the import
// table at run time, which would make the table wait for dynamic
// initialisation).
template <auto Function>
struct RealCall;

template <typename Result, typename... Arguments, Result(WINAPI* Function)(Arguments...)>
struct RealCall<Function> {
  static Result Call(Arguments... arguments) { return Function(arguments...); }
};

}  // namespace win32_calls_detail

#define VQ_WIN32_CALL_ENTRY(name) \
  decltype(&win32_calls_detail::RealCall<&::name>::Call) name = &win32_calls_detail::RealCall<&::name>::Call;

// A plain table of function pointers; a default-constructed one holds the
// real functions.
struct Win32Calls {
  VQ_WIN32_CALLS(VQ_WIN32_CALL_ENTRY)
};

#undef VQ_WIN32_CALL_ENTRY

// The table that the layer calls through.
extern Win32Calls win32;

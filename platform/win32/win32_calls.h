#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// Every Win32 function that vqPipeClient and vqKillPID call, and the Win32
// pieces that they share with the server kit and the checker, reached through
// one table: the layer writes win32.CreateFileW(...), never CreateFileW(...).
// The server kit and the checker have a table each for the calls that are
// theirs alone (server_kit/win32/kit_calls_win32.h,
// checker/win32/checker_calls_win32.h), so that the programs import nothing
// that only those need. How a table is made: call_table_win32.h.
//
// A new function takes one line in VQ_WIN32_CALLS.

// The table's entries, by the system functions' own names.
#define VQ_WIN32_CALLS(CALL)                                 \
  /* error codes */                                          \
  CALL(GetLastError)                                         \
  CALL(SetLastError)                                         \
  /* command line */                                         \
  CALL(GetCommandLineW)                                      \
  /* handles, waits, pauses, memory */                       \
  CALL(CloseHandle)                                          \
  CALL(WaitForSingleObject)                                  \
  CALL(WaitForMultipleObjects)                               \
  CALL(GetOverlappedResult)                                  \
  CALL(CancelIo)                                             \
  CALL(Sleep)                                                \
  CALL(VirtualAlloc)                                         \
  CALL(VirtualFree)                                          \
  /* overlapped I/O, for the server kit and the checker */   \
  CALL(CreateEventW)                                         \
  CALL(ResetEvent)                                           \
  CALL(ReadFile)                                             \
  CALL(WriteFile)                                            \
  CALL(GetTickCount64)                                       \
  /* pipe open and exchange */                               \
  CALL(CreateFileW)                                          \
  CALL(WaitNamedPipeW)                                       \
  CALL(SetNamedPipeHandleState)                              \
  CALL(GetNamedPipeServerProcessId)                          \
  CALL(GetNamedPipeInfo)                                     \
  CALL(TransactNamedPipe)                                    \
  /* the server's start and the watched process */           \
  CALL(CreateProcessW)                                       \
  CALL(GetExitCodeProcess)                                   \
  CALL(OpenProcess)                                          \
  CALL(GetProcessId)                                         \
  CALL(TerminateProcess)                                     \
  CALL(ResumeThread)                                         \
  CALL(GetCurrentProcess)                                    \
  CALL(GetCurrentProcessId)                                  \
  CALL(QueryFullProcessImageNameW)                           \
  /* jobs that hold the processes started */                 \
  CALL(CreateJobObjectW)                                     \
  CALL(SetInformationJobObject)                              \
  CALL(AssignProcessToJobObject)                             \
  CALL(TerminateJobObject)                                   \
  /* named mutexes */                                        \
  CALL(CreateMutexW)                                         \
  CALL(ReleaseMutex)                                         \
  /* modules and the logging library */                      \
  CALL(GetModuleFileNameW)                                   \
  CALL(GetFullPathNameW)                                     \
  CALL(LoadLibraryExW)                                       \
  CALL(GetProcAddress)                                       \
  CALL(FreeLibrary)                                          \
  CALL(SetDllDirectoryW)                                     \
  CALL(GetDllDirectoryW)                                     \
  CALL(SetThreadErrorMode)                                   \
  /* system message text, text in the console's code page */ \
  /* and the debugger's channel */                           \
  CALL(FormatMessageW)                                       \
  CALL(WideCharToMultiByte)                                  \
  CALL(LocalFree)                                            \
  CALL(OutputDebugStringW)

// A plain table of function pointers; a default-constructed one holds the
// real functions.
struct Win32Calls {
  VQ_WIN32_CALLS(VQ_WIN32_CALL_ENTRY)
  // The process's end. ExitProcess is declared noreturn, which clang keeps in
  // the function's type, so its entry is written out here.
  void (*ExitProcess)(UINT exit_code) = [](UINT exit_code) { ::ExitProcess(exit_code); };
};

// The table that the layer calls through.
extern Win32Calls win32;

#pragma once

#include <windows.h>

#include "platform/win32/call_table_win32.h"

// The shared table of Win32 calls: the layer writes win32.CreateFileW(...),
// never CreateFileW(...). How a table is made: call_table_win32.h.
//
// The rule for every table (docs/architecture.md says it too): what more
// than one deliverable calls is an entry here; what only one deliverable
// calls is an entry of that deliverable's own table
// (client/win32/client_calls_win32.h, terminator/win32/terminator_calls_win32.h,
// server_kit/win32/kit_calls_win32.h, checker/win32/checker_calls_win32.h,
// selftest/win32/self_test_calls_win32.h, reference/run/load_calls_win32.h
// for vq_run); no function has an entry in two tables. Each program imports
// every entry of the tables it links, so the deliberate exceptions are the
// shared calls of a DLL that not every program imports: they have small
// tables of their own here, which the linker takes only into the programs
// that call through them (pipe_owner_calls_win32.h, ntdll.dll's, for
// vqPipeClient and vqServerCheck; token_calls_win32.h, advapi32.dll's, for
// the server kit and vqSelfTest).
//
// A new function takes one line in the table the rule names.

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
  /* events, reads and writes, the clock */                  \
  CALL(CreateEventW)                                         \
  CALL(ReadFile)                                             \
  CALL(WriteFile)                                            \
  CALL(GetTickCount64)                                       \
  /* pipe open and exchange */                               \
  CALL(CreateFileW)                                          \
  CALL(WaitNamedPipeW)                                       \
  CALL(SetNamedPipeHandleState)                              \
  CALL(GetNamedPipeServerProcessId)                          \
  CALL(GetNamedPipeInfo)                                     \
  /* the server's start and the watched process */           \
  CALL(CreateProcessW)                                       \
  CALL(GetExitCodeProcess)                                   \
  CALL(OpenProcess)                                          \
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
  CALL(ReleaseMutex)                                         \
  /* modules and the logging library */                      \
  CALL(GetModuleFileNameW)                                   \
  CALL(GetFullPathNameW)                                     \
  CALL(LoadLibraryExW)                                       \
  CALL(GetProcAddress)                                       \
  CALL(FreeLibrary)                                          \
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

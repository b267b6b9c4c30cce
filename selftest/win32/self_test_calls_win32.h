#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <tlhelp32.h>

#include "platform/win32/win32_calls.h"

// Every Win32 function that vqSelfTest calls, through a table of its own in
// the manner of platform/win32/win32_calls.h: the programs that ship keep
// their table, and import nothing that only the runner needs. A test swaps
// entries to see what the runner hands to the system.
#define VQ_SELFTEST_CALLS(CALL)               \
  /* error codes */                           \
  CALL(GetLastError)                          \
  /* jobs and processes */                    \
  CALL(CreateJobObjectW)                      \
  CALL(SetInformationJobObject)               \
  CALL(AssignProcessToJobObject)              \
  CALL(QueryInformationJobObject)             \
  CALL(TerminateJobObject)                    \
  CALL(IsProcessInJob)                        \
  CALL(CreateProcessW)                        \
  CALL(ResumeThread)                          \
  CALL(TerminateProcess)                      \
  CALL(GetExitCodeProcess)                    \
  CALL(GetProcessTimes)                       \
  CALL(WaitForSingleObject)                   \
  CALL(WaitForMultipleObjects)                \
  CALL(OpenProcess)                           \
  CALL(QueryFullProcessImageNameW)            \
  CALL(CreateToolhelp32Snapshot)              \
  CALL(Process32FirstW)                       \
  CALL(Process32NextW)                        \
  CALL(GetCurrentProcess)                     \
  CALL(GetCurrentProcessId)                   \
  CALL(SetHandleInformation)                  \
  CALL(InitializeProcThreadAttributeList)     \
  CALL(UpdateProcThreadAttribute)             \
  CALL(DeleteProcThreadAttributeList)         \
  CALL(SetErrorMode)                          \
  CALL(GetEnvironmentStringsW)                \
  CALL(FreeEnvironmentStringsW)               \
  /* files and folders */                     \
  CALL(CreateFileW)                           \
  CALL(ReadFile)                              \
  CALL(GetFileSizeEx)                         \
  CALL(SetFilePointerEx)                      \
  CALL(WriteFile)                             \
  CALL(CreateDirectoryW)                      \
  CALL(RemoveDirectoryW)                      \
  CALL(DeleteFileW)                           \
  CALL(SetFileAttributesW)                    \
  CALL(FindFirstFileW)                        \
  CALL(FindNextFileW)                         \
  CALL(FindClose)                             \
  CALL(GetTempPathW)                          \
  CALL(GetModuleFileNameW)                    \
  CALL(GetFullPathNameW)                      \
  CALL(GetLongPathNameW)                      \
  CALL(CompareStringOrdinal)                  \
  /* time, console, text */                   \
  CALL(GetTickCount64)                        \
  CALL(GetSystemTime)                         \
  CALL(Sleep)                                 \
  CALL(GetStdHandle)                          \
  CALL(GetConsoleMode)                        \
  CALL(WriteConsoleW)                         \
  CALL(MultiByteToWideChar)                   \
  CALL(WideCharToMultiByte)                   \
  /* what the report says about the system */ \
  CALL(GetSystemInfo)                         \
  CALL(GetModuleHandleW)                      \
  CALL(GetProcAddress)                        \
  CALL(OpenProcessToken)                      \
  CALL(GetTokenInformation)

#define VQ_SELFTEST_CALL_ENTRY(name)                                            \
  decltype(win32_calls_detail::EntryOf(&::name)) name = [](auto... arguments) { \
    return ::name(arguments...);                                                \
  };

struct SelfTestCalls {
  VQ_SELFTEST_CALLS(VQ_SELFTEST_CALL_ENTRY)
};

#undef VQ_SELFTEST_CALL_ENTRY

// The table that vqSelfTest's Win32 part calls through.
extern SelfTestCalls selftest_win32;

#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <tlhelp32.h>

#include "platform/win32/call_table_win32.h"

// The Win32 functions that only vqSelfTest calls, so that the programs that
// ship import nothing that only the runner needs; a test swaps entries to see
// what the runner hands to the system. What it shares with the other
// deliverables goes through the shared tables (platform/win32/win32_calls.h,
// which says the rule, and platform/win32/token_calls_win32.h).
#define VQ_SELFTEST_CALLS(CALL)               \
  /* jobs and processes */                    \
  CALL(QueryInformationJobObject)             \
  CALL(IsProcessInJob)                        \
  CALL(GetProcessTimes)                       \
  CALL(CreateToolhelp32Snapshot)              \
  CALL(Process32FirstW)                       \
  CALL(Process32NextW)                        \
  CALL(SetHandleInformation)                  \
  CALL(InitializeProcThreadAttributeList)     \
  CALL(UpdateProcThreadAttribute)             \
  CALL(DeleteProcThreadAttributeList)         \
  CALL(SetErrorMode)                          \
  CALL(GetEnvironmentStringsW)                \
  CALL(FreeEnvironmentStringsW)               \
  /* files and folders */                     \
  CALL(GetFileSizeEx)                         \
  CALL(SetFilePointerEx)                      \
  CALL(CreateDirectoryW)                      \
  CALL(RemoveDirectoryW)                      \
  CALL(DeleteFileW)                           \
  CALL(SetFileAttributesW)                    \
  CALL(FindFirstFileW)                        \
  CALL(FindNextFileW)                         \
  CALL(FindClose)                             \
  CALL(GetTempPathW)                          \
  CALL(GetLongPathNameW)                      \
  CALL(CompareStringOrdinal)                  \
  /* time, console, text */                   \
  CALL(GetSystemTime)                         \
  CALL(GetStdHandle)                          \
  CALL(GetConsoleMode)                        \
  CALL(WriteConsoleW)                         \
  CALL(MultiByteToWideChar)                   \
  /* what the report says about the system */ \
  CALL(GetSystemInfo)                         \
  CALL(GetModuleHandleW)

struct SelfTestCalls {
  VQ_SELFTEST_CALLS(VQ_WIN32_CALL_ENTRY)
};

// The table that vqSelfTest's Win32 part calls through.
extern SelfTestCalls selftest_win32;

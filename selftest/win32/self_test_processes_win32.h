#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "selftest/process_family.h"

// What vqSelfTest finds out about the system's processes, and how it ends
// those that a test program left running: by descent from the program, and
// by the folder their programs lie in. Every call goes through
// selftest_win32.

// The exit code given to a program that is ended at its time limit.
inline constexpr UINT kEndedAtLimitExitCode = 0xE1D0E1D0;

// The whole path of the process's program; empty when it cannot be read.
std::wstring ImageOf(HANDLE process);

// The file name of a path, as UTF-8.
std::string FileNameOf(const std::wstring& path);

// True for the console host that the system gives a program with a console
// of its own, which ends with the console's last process.
bool IsConsoleHost(const std::string& program);

// Takes one look at the system's processes into each family: the creation
// times of those whose own or parent's identifier a family knows.
void TakeALookInto(const std::vector<ProcessFamily*>& families);

// The creation time of the process, as FILETIME's count; 0 when the
// system cannot tell.
uint64_t CreationTime(HANDLE process);

// Ends the family's descendants that still run (each checked by its
// creation time to be the process that was seen), other than those in
// already_ended, and waits a moment for each. The file names of their
// programs.
std::vector<std::string> EndDescendants(const ProcessFamily& family, const std::vector<DWORD>& already_ended);

// Ends every process whose executable lies in folder (a path with a
// trailing backslash; both compared in their long forms, as the system
// compares names) and waits a moment for each. The file names of their
// programs.
std::vector<std::string> EndProcessesInFolder(const std::wstring& folder);

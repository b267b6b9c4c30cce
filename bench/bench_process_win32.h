#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/win32/unique_handle.h"

// What the Windows-side benchmark driver needs: a clock, folders with copies
// of the programs, and processes started, timed and measured with bounded
// waits.

// QueryPerformanceCounter in milliseconds.
double NowMs();
// A reading of QueryPerformanceCounter, taken by any process, in the same
// milliseconds as NowMs.
double CounterToMs(long long counter);

// The folder of the running program (where the build puts every program),
// with a trailing backslash.
std::wstring ProgramDirectory();

// Creates folder (with a trailing backslash) if it is not there; false when it
// cannot be created.
bool MakeFolder(const std::wstring& folder);

// Copies the program directory's source_name into folder as target_name;
// false when the copy fails.
bool CopyProgram(const std::wstring& source_name, const std::wstring& folder,
                 const std::wstring& target_name);

// The size of a file in bytes, or -1 when it cannot be read.
int64_t FileSize(const std::wstring& path);

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

// A started process with both of its handles, and when its creation began.
struct Child {
  UniqueProcessInformation info;
  double created_ms = 0;  // NowMs() just before CreateProcessW
  explicit operator bool() const { return static_cast<bool>(info.process); }
};

// Starts application with the command line "\"application\" arguments" in
// directory (its own folder when empty). An empty Child when CreateProcessW fails.
Child StartChild(const std::wstring& application, const std::wstring& arguments,
                 const std::wstring& directory = std::wstring());

struct TimedRun {
  bool ended = false;               // false: not started, or terminated after the time-out
  DWORD exit_code = 0;              // the whole 32-bit code when ended
  double elapsed_ms = 0;            // from just before CreateProcessW to the wait's return
  uint64_t peak_working_set = 0;    // bytes; 0 unless sampled
  uint64_t peak_private_bytes = 0;  // bytes of private commit; 0 unless sampled
};

// Waits up to timeout_ms for child and times it from its creation; a child
// still running then is terminated.
TimedRun FinishTimed(Child& child, DWORD timeout_ms);

// Starts a program and times it to its end, as StartChild and FinishTimed.
TimedRun RunTimed(const std::wstring& application, const std::wstring& arguments, DWORD timeout_ms,
                  const std::wstring& directory = std::wstring());

// Waits for child as FinishTimed does, reading its peak working set and
// private bytes about every millisecond while it runs (the counters of an
// ended process are gone under Wine); the largest readings are kept.
TimedRun FinishSampled(Child& child, DWORD timeout_ms);

// Every running process whose executable lies in folder (a path with a
// trailing backslash): waits up to wait_ms for all of them to end by
// themselves, then terminates the rest. Returns how many had to be terminated.
int EndProcessesIn(const std::wstring& folder, DWORD wait_ms);

// Removes the files of folder and the folder itself; sub-folders are left alone.
void RemoveFolderFiles(const std::wstring& folder);

// Narrow text of a wide one for printing (units above 0x7F become '?').
std::string Narrow(const std::wstring& text);

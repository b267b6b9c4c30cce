#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "selftest/self_test_platform.h"

// vqSelfTest's dealings with the system apart from running the programs:
// text conversion, files and folders, the console, and what the report says
// about the machine. Every call goes through selftest_win32.

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The folder of vqSelfTest.exe, with a trailing backslash; empty when the
// system cannot say.
std::wstring ExecutableFolder();

// The folder in which the scratch folder is made, with a trailing
// backslash: the chosen one completed from the current directory, or, when
// none is chosen, the user's temporary folder as GetTempPathW gives it (TMP,
// else TEMP, else the user's profile folder). Empty when the system cannot
// say.
std::wstring ScratchParent(const std::wstring& chosen);

// A new, empty folder "vqSelfTest-<process id>[-n]\" in parent (which
// must exist); empty, with GetLastError, when none can be made.
std::wstring MakeScratchFolder(const std::wstring& parent);

// Removes the folder and everything in it, trying again for a while where
// a file is still held by a process that has just ended. True when it is
// gone.
bool RemoveFolderTree(const std::wstring& folder);

// The file's content; nothing when it cannot be read or holds more than
// most_bytes.
std::optional<std::string> ReadWholeFile(const std::wstring& path, std::size_t most_bytes);
// The file's last at most most_bytes, and its size; nothing of it before
// them is read.
std::optional<FileEnd> ReadFileEnd(const std::wstring& path, std::size_t most_bytes);
// The file's size; 0 when it cannot be opened.
uint64_t FileBytes(const std::wstring& path);
// Creates or replaces the file. False, with GetLastError, when it cannot.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes);

// The path as the system completes it from the current directory.
std::wstring FullPath(const std::wstring& path);

// The existing path with the 8.3 aliases in it replaced by the long names
// (the path itself when the system cannot say).
std::wstring LongPath(const std::wstring& path);

// True when text begins with prefix, compared as the system compares file
// names: without regard to case, by its own table, beyond ASCII too.
bool StartsWithName(const std::wstring& text, const std::wstring& prefix);

// Writes the line and a line end to standard output (or error): as UTF-16
// to a console, as UTF-8 elsewhere.
void PrintLine(std::string_view line, bool to_error = false);

// The lines that the report begins with: the system and its version, Wine
// where it is Wine, whether the run is elevated, how the test programs are
// held in jobs (nested_jobs: as JobsNest says, unless told_not_to_nest by
// --no-nested-jobs) and whether vqSelfTest is in a job already, and the
// time in UTC.
std::vector<std::string> SystemDescription(bool nested_jobs, bool told_not_to_nest);

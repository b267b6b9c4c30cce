#pragma once

#include <windows.h>

#include <string>

// Small file writes for the test servers and loggers, which record beside
// their own module what happened to them.

// The directory of module (null: the program), with a trailing backslash;
// empty when its name cannot be read.
std::wstring ModuleDirectory(HMODULE module);

// Appends bytes with a single write, so that records of processes writing at
// the same time never interleave. False when the file cannot be written.
bool AppendToFile(const std::wstring& path, const void* bytes, DWORD size);

// Replaces the file's content with bytes. False when it cannot be written.
bool WriteWholeFile(const std::wstring& path, const void* bytes, DWORD size);

// Appends the decimal number and CR LF.
bool AppendNumberLine(const std::wstring& path, unsigned long long number);

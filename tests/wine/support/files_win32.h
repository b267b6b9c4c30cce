#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// Files that the programs under test and the test servers leave behind, read
// whole, and waited for with a bound.

// The file's whole content, read while others may still write or delete it;
// empty when it cannot be opened.
std::string ReadBytes(const std::wstring& path);

// The file's content as UTF-16 units (an odd last byte is left out); empty
// when it cannot be opened.
std::wstring ReadWideText(const std::wstring& path);

// The CR LF separated lines of a text file, the empty ones left out.
std::vector<std::string> ReadLines(const std::wstring& path);

// Creates the file, or empties it, and writes the bytes of text. False when
// it cannot be written whole.
bool WriteBytes(const std::wstring& path, const std::string& text);

bool FileExists(const std::wstring& path);

// Polls until the file exists, up to timeout_ms. True when it does.
bool WaitForFile(const std::wstring& path, DWORD timeout_ms);

// The size of a file in bytes, or -1 when it cannot be read.
int64_t FileSize(const std::wstring& path);

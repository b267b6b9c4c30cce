#pragma once

#include <windows.h>

#include <string>

// Texts of the system and of the programs under test, made fit for a line of
// a test's or the benchmark's output.

// The wide text with a line feed shown as "\n" and every other unit below
// U+0020 or above U+007F as '?'.
std::string Printable(const std::wstring& text);

// An exit code as the tests print it: unsigned, and signed in brackets.
std::string DescribeExitCode(DWORD code);

#pragma once

#include <windows.h>

// Calls the logging library's export at address with text and gives its
// 16-bit answer. The export should be WINAPI, which takes its argument off
// the stack itself; one built as __cdecl (what extern "C"
// __declspec(dllexport) without WINAPI gives) leaves it there, and a plain
// WINAPI call would then return into a shifted stack and crash. The call is
// made through a small thunk that puts the stack pointer back afterwards, so
// either convention works. Built by a compiler without GCC's assembler syntax
// for 32-bit x86, it is a plain WINAPI call.
short CallLogMessageExport(FARPROC address, const wchar_t* text);

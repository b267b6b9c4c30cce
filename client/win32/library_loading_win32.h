#pragma once

#include <windows.h>

// Loads a library given by its bare file name only from the folder of the
// client's executable or from the system folder: never from the caller's
// current directory or along PATH, where anyone who can write a file could
// have the client run it. Returns null when it is in neither, or when
// file_name is not a bare name.
HMODULE LoadLibraryFromClientFolder(const char16_t* file_name);

// Loads file_name by its full path in the folder of module (null: the
// executable), with the library's own dependencies looked up from that
// folder too. Returns null when file_name is not a bare name, the folder
// cannot be read or is not absolute (GetModuleFileDirectory), or the library
// cannot be loaded there.
HMODULE LoadLibraryBesideModule(HMODULE module, const char16_t* file_name);

// What LoadLibraryFromClientFolder does where the system refuses the search
// flags: LoadLibraryBesideModule for the executable, with the current
// directory taken out of the search for the library's dependencies
// (SetDllDirectoryW("")) only while it loads. The process's DLL directory is
// put back afterwards: the setting is process-wide, and a process started
// later (the server) would inherit it.
HMODULE LoadLibraryBesideClientWithoutSearchFlags(const char16_t* file_name);

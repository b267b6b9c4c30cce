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
// cannot be read or the library cannot be loaded there.
HMODULE LoadLibraryBesideModule(HMODULE module, const char16_t* file_name);

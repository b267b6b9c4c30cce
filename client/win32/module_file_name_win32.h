#pragma once

#include <windows.h>

#include <string>

// The whole file name of the module, however long: the buffer grows until
// the name fits, since a name cut at 260 units names another directory.
// Returns an empty text when GetModuleFileNameW fails.
std::u16string ReadModuleFileName(HMODULE module);

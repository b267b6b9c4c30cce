#pragma once

#include <memory>

#include "support/system_mutex.h"

// Creates or opens the named mutex, not owned, with a handle that child
// processes could inherit (default security). A null name is passed as an
// empty text. Returns nullptr when CreateMutexW refuses.
std::unique_ptr<SystemMutex> CreateWin32NamedMutex(const char16_t* name);

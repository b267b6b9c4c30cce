#pragma once

#include "support/system_mutex.h"

// Creates or opens the named mutex, not owned, with a handle that child
// processes could inherit (default security). A null name is passed as an
// empty text. A null mutex and CreateMutexW's error code when it refuses.
MutexOpenResult CreateWin32NamedMutex(const char16_t* name);

#include <windows.h>

#include "options/command_line.h"
#include "platform/win32/wide_text.h"

namespace {
const char16_t* ProcessCommandLine() { return AsUtf16(GetCommandLineW()); }
}  // namespace

void ParseCommandLine(OptionStore& store) { ParseCommandLine(store, &ProcessCommandLine); }

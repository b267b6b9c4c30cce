/*
 * Hands the two-argument ParseCommandLine a function that reads the process's command line as
 * UTF-16 without copying it.
 */
#include "options/command_line.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {
const char16_t* ProcessCommandLine() { return AsUtf16(win32.GetCommandLineW()); }
}  // namespace

void ParseCommandLine(OptionStore& store) { ParseCommandLine(store, &ProcessCommandLine); }

#pragma once

#include <string>
#include <string_view>

#include "options/option_store.h"
#include "support/allocation.h"

// True when the session value can stand after "\\.\pipe\" without leaving the
// pipe namespace: not empty, no backslash or slash, and neither "." nor "..".
// Anything else would let a command line name another device or a file
// (\\.\pipe\..\C:\x opens a disk file).
bool IsUsableSessionValue(std::u16string_view session);

// "\\.\pipe\" followed by the session value, in a zero-terminated block of
// exactly prefix + session + 1 units that the caller owns. Returns a null
// block when the value is not usable (see IsUsableSessionValue) or memory
// runs out.
TextBlock BuildPipeNameForSession(std::u16string_view session);

// BuildPipeNameForSession of the store's /SESSION_ID: value (upper-cased).
// Null as above, also when the option is absent.
TextBlock BuildPipeName(const OptionStore& store);

// A copy of text with every backslash replaced by a slash: the name of the
// server-start guard. A null text gives an empty one.
std::u16string MakeMutexName(const char16_t* text);

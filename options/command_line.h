#pragma once

#include <string_view>

#include "options/option_store.h"

// Empties the store, then appends the tokens of text. Only blank, tab, double
// quote and backslash have a meaning of their own: blanks and tabs separate
// outside quotes, a quote toggles quoting (a closing quote also separates), and
// a run of backslashes is kept as one backslash; a backslash escapes nothing.
void SplitCommandLine(OptionStore& store, std::u16string_view text);

// Gives the process's whole command line, or nullptr when there is none.
using CommandLineSource = const char16_t* (*)();

// Empties the store and fills it from what the source gives; with no text the
// store stays empty.
void ParseCommandLine(OptionStore& store, CommandLineSource source);

// Fills the store from the process command line. Defined by the platform
// layer, which knows where the command line comes from.
void ParseCommandLine(OptionStore& store);

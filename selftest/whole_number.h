#pragma once

#include <string_view>

// A whole decimal number from 1 to largest, written with digits only, as
// the manifest's time limits and --jobs are. 0 for anything else: an empty
// text, a sign, a blank, any other character, 0 or a number above largest.
unsigned WholeNumberUpTo(std::string_view text, unsigned largest);

#pragma once

#include <string>
#include <vector>

// The texts that the strings reported since the last clear, so a target can
// check what the core reported (the out-of-memory messages).
std::vector<std::u16string>& FuzzLogTexts();

#pragma once

#include <string>
#include <vector>

// The texts that reached the process-wide log sink since the last Clear, so a
// target can check what the core reported (the out-of-memory messages).
std::vector<std::u16string>& FuzzLogTexts();

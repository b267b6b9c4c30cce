#pragma once

#include <cstdint>
#include <string>

namespace vq {

// Appends value in decimal, for the kit's sentences.
void AppendUnsigned(std::u16string& text, uint64_t value);

}  // namespace vq

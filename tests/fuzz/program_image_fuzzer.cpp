// The checker's reading of an executable's headers against a reference
// reader of another shape (every field read through one bounds-checked
// helper, offsets in 64 bits): the same fault or the same fields, for any
// bytes; AddressSanitizer sees any read outside them.
//
// Input: the bytes of the file's start, as they are. The seeds are the first
// bytes of a GUI and a console program that the build made.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "checker/program_image.h"
#include "fuzz_support.h"

namespace {

bool Has(const std::vector<uint8_t>& bytes, uint64_t offset, uint64_t count) {
  return offset + count <= bytes.size();
}

// The little-endian number of width (at most 8) bytes at offset, or none
// past the end.
std::optional<uint64_t> Field(const std::vector<uint8_t>& bytes, uint64_t offset, unsigned width) {
  if (!Has(bytes, offset, width)) return std::nullopt;
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) value |= static_cast<uint64_t>(bytes[offset + i]) << (8 * i);
  return value;
}

ProgramImage Reference(const std::vector<uint8_t>& bytes) {
  ProgramImage image;
  if (bytes.size() < 64 || Field(bytes, 0, 2) != uint64_t{0x5A4D}) {
    image.fault = ImageFault::kNoDosHeader;
    return image;
  }
  const uint64_t pe = *Field(bytes, 0x3C, 4);
  if (Field(bytes, pe, 4) != uint64_t{0x4550} || !Has(bytes, pe + 4, 20)) {
    image.fault = ImageFault::kNoPeHeader;
    return image;
  }
  image.machine = static_cast<uint16_t>(*Field(bytes, pe + 4, 2));
  image.dll = (*Field(bytes, pe + 4 + 18, 2) & 0x2000) != 0;
  const std::optional<uint64_t> magic = Field(bytes, pe + 24, 2);
  const std::optional<uint64_t> subsystem = Field(bytes, pe + 24 + 68, 2);
  if (!subsystem || (magic != uint64_t{0x10B} && magic != uint64_t{0x20B})) {
    image.fault = ImageFault::kNoOptionalHeader;
    return image;
  }
  image.pe32_plus = magic == uint64_t{0x20B};
  image.subsystem = static_cast<uint16_t>(*subsystem);
  return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A copy of just the input's bytes, so that a read past them is seen.
  const std::vector<uint8_t> bytes(data, data + size);
  const ProgramImage expected = Reference(bytes);
  const ProgramImage actual = ReadProgramImage(bytes.empty() ? nullptr : bytes.data(), bytes.size());
  FUZZ_CHECK(expected.fault == actual.fault);
  FUZZ_CHECK_EQ(expected.machine, actual.machine);
  FUZZ_CHECK_EQ(expected.dll, actual.dll);
  FUZZ_CHECK_EQ(expected.pe32_plus, actual.pe32_plus);
  FUZZ_CHECK_EQ(expected.subsystem, actual.subsystem);
  return 0;
}

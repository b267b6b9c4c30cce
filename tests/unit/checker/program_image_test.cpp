// The checker reads a server's executable headers itself: what it says about
// well-formed images of every kind, and where a malformed one stops it.
#include "checker/program_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Offset of the PE signature in the test images, past the 64-byte DOS header; Image stores it at
// 0x3C, where a reader looks for it.
constexpr std::size_t kPeAt = 0x80;

// Writes low byte first, as PE fields are stored: 0x10B becomes 0B 01. Both at and at + 1 must lie
// inside the vector, since the index is not checked.
void Put16(std::vector<unsigned char>& bytes, std::size_t at, uint16_t value) {
  bytes[at] = static_cast<unsigned char>(value & 0xFF);
  bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// The headers of an image as a linker writes them, up to the subsystem.
std::vector<unsigned char> Image(uint16_t machine, uint16_t magic, uint16_t subsystem,
                                 uint16_t characteristics) {
  // 4 bytes of signature, 20 of file header and 96 of optional header, 248 in all with the 128
  // before them. The subsystem at optional header offset 68 fits inside.
  std::vector<unsigned char> bytes(kPeAt + 4 + 20 + 96, 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  // The offset field is four bytes wide; its upper two stay zero from the fill.
  Put16(bytes, 0x3C, kPeAt);
  bytes[kPeAt] = 'P';
  bytes[kPeAt + 1] = 'E';
  Put16(bytes, kPeAt + 4, machine);
  Put16(bytes, kPeAt + 4 + 18, characteristics);
  Put16(bytes, kPeAt + 24, magic);
  Put16(bytes, kPeAt + 24 + 68, subsystem);
  return bytes;
}

struct ImageCase {
  const char* name;
  std::vector<unsigned char> bytes;
  ImageFault fault;
  uint16_t machine;
  bool pe32_plus;
  bool dll;
  uint16_t subsystem;
};

void PrintTo(const ImageCase& row, std::ostream* os) { *os << row.name; }

class ProgramImageCases : public testing::TestWithParam<ImageCase> {};

TEST_P(ProgramImageCases, AreReadAsTheirHeadersSay) {
  const ImageCase& c = GetParam();
  const ProgramImage image = ReadProgramImage(c.bytes.data(), c.bytes.size());
  EXPECT_EQ(c.fault, image.fault);
  EXPECT_EQ(c.machine, image.machine);
  EXPECT_EQ(c.pe32_plus, image.pe32_plus);
  EXPECT_EQ(c.dll, image.dll);
  EXPECT_EQ(c.subsystem, image.subsystem);
}

// Takes the bytes by value, as Poked does, so kGui32 stays whole for the other rows.
std::vector<unsigned char> Cut(std::vector<unsigned char> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<unsigned char> Poked(std::vector<unsigned char> bytes, std::size_t at, unsigned char value) {
  bytes[at] = value;
  return bytes;
}

const std::vector<unsigned char> kGui32 = Image(0x14C, 0x10B, 2, 0x0102);

// The expected fields show how far reading got: without a PE header even the machine stays 0,
// while a bad optional header still leaves 0x14C. Cutting at 69 bytes of optional header keeps
// only the first of the subsystem's two bytes. Poking 0xFF into 0x3F makes the PE offset
// 0xFF000080, far beyond the 248 bytes, and 0x03 at kPeAt + 25 turns the magic 0x10B into 0x30B.
// Dll differs from Gui32 by the characteristics bit 0x2000.
INSTANTIATE_TEST_SUITE_P(
    Images, ProgramImageCases,
    testing::Values(
        ImageCase{"Gui32", kGui32, ImageFault::kNone, 0x14C, false, false, 2},
        ImageCase{"Console32", Image(0x14C, 0x10B, 3, 0x0102), ImageFault::kNone, 0x14C, false, false, 3},
        ImageCase{"Gui64", Image(0x8664, 0x20B, 2, 0x0022), ImageFault::kNone, 0x8664, true, false, 2},
        ImageCase{"Dll", Image(0x14C, 0x10B, 2, 0x2102), ImageFault::kNone, 0x14C, false, true, 2},
        ImageCase{"Empty", {}, ImageFault::kNoDosHeader, 0, false, false, 0},
        ImageCase{"TextFile", Poked(kGui32, 0, 'T'), ImageFault::kNoDosHeader, 0, false, false, 0},
        ImageCase{"ShorterThanTheDosHeader", Cut(kGui32, 63), ImageFault::kNoDosHeader, 0, false, false, 0},
        ImageCase{"DosProgramOnly", Poked(kGui32, kPeAt, 'N'), ImageFault::kNoPeHeader, 0, false, false, 0},
        ImageCase{"PeHeaderBeyondTheEnd", Cut(kGui32, kPeAt + 2), ImageFault::kNoPeHeader, 0, false, false,
                  0},
        ImageCase{"PeOffsetHuge", Poked(kGui32, 0x3F, 0xFF), ImageFault::kNoPeHeader, 0, false, false, 0},
        ImageCase{"CutBeforeTheSubsystem", Cut(kGui32, kPeAt + 24 + 69), ImageFault::kNoOptionalHeader, 0x14C,
                  false, false, 0},
        ImageCase{"UnknownMagic", Poked(kGui32, kPeAt + 25, 0x03), ImageFault::kNoOptionalHeader, 0x14C,
                  false, false, 0}),
    [](const testing::TestParamInfo<ImageCase>& row) { return row.param.name; });

TEST(ProgramImage, DescribesMachinesAndSubsystemsForTheReport) {
  EXPECT_EQ("x86 (32-bit)", DescribeMachine(0x14C));
  EXPECT_EQ("x64 (64-bit)", DescribeMachine(0x8664));
  EXPECT_EQ("ARM64 (64-bit)", DescribeMachine(0xAA64));
  // Values without a name of their own are still reported by number, machines in hexadecimal and
  // subsystems in decimal.
  EXPECT_EQ("machine 0x1C4", DescribeMachine(0x1C4));
  EXPECT_EQ("the Windows GUI subsystem (2)", DescribeSubsystem(2));
  EXPECT_EQ("the Windows console subsystem (3)", DescribeSubsystem(3));
  EXPECT_EQ("subsystem 10", DescribeSubsystem(10));
}

}  // namespace

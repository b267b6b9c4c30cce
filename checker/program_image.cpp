#include "checker/program_image.h"

#include <cstdio>

namespace {

// Puts the low byte first whatever the alignment of the buffer; the caller must have checked that
// at + 1 lies inside it.
uint16_t Read16(const unsigned char* bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

uint32_t Read32(const unsigned char* bytes, std::size_t at) {
  return static_cast<uint32_t>(Read16(bytes, at)) | (static_cast<uint32_t>(Read16(bytes, at + 2)) << 16);
}

std::string Hex(unsigned value) {
  // Sixteen characters are ample: a 32-bit value needs at most "0x", eight digits and the final
  // null, 11 in all.
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

}  // namespace

ProgramImage ReadProgramImage(const unsigned char* bytes, std::size_t size) {
  ProgramImage image;
  if (bytes == nullptr || size < kDosHeaderBytes || Read16(bytes, 0) != kDosSignature) {
    image.fault = ImageFault::kNoDosHeader;
    return image;
  }
  const std::size_t pe = Read32(bytes, kNewHeaderOffsetAt);
  const std::size_t file_header = pe + kSignatureBytes;
  if (pe > size || size - pe < kSignatureBytes + kFileHeaderBytes || Read32(bytes, pe) != kPeSignature) {
    image.fault = ImageFault::kNoPeHeader;
    return image;
  }
  image.machine = Read16(bytes, file_header + kMachineAt);
  image.dll = (Read16(bytes, file_header + kCharacteristicsAt) & kDllCharacteristic) != 0;
  const std::size_t optional_header = file_header + kFileHeaderBytes;
  if (size - optional_header < kSubsystemAt + 2) {
    image.fault = ImageFault::kNoOptionalHeader;
    return image;
  }
  const uint16_t magic = Read16(bytes, optional_header);
  if (magic != kPe32Magic && magic != kPe32PlusMagic) {
    image.fault = ImageFault::kNoOptionalHeader;
    return image;
  }
  image.pe32_plus = magic == kPe32PlusMagic;
  image.subsystem = Read16(bytes, optional_header + kSubsystemAt);
  return image;
}

std::string DescribeMachine(uint16_t machine) {
  switch (machine) {
    case kMachineX86:
      return "x86 (32-bit)";
    case kMachineX64:
      return "x64 (64-bit)";
    case kMachineArm64:
      return "ARM64 (64-bit)";
    default:
      return "machine " + Hex(machine);
  }
}

std::string DescribeSubsystem(uint16_t subsystem) {
  switch (subsystem) {
    case kSubsystemWindowsGui:
      return "the Windows GUI subsystem (2)";
    case kSubsystemWindowsConsole:
      return "the Windows console subsystem (3)";
    default:
      return "subsystem " + std::to_string(subsystem);
  }
}

std::string DescribeImageFault(ImageFault fault) {
  switch (fault) {
    case ImageFault::kNone:
      return "a Windows executable";
    case ImageFault::kNoDosHeader:
      return "no DOS header (\"MZ\" at its start)";
    case ImageFault::kNoPeHeader:
      return "no PE header (\"PE\\0\\0\" where the DOS header points)";
    case ImageFault::kNoOptionalHeader:
      return "no PE32 or PE32+ optional header up to its subsystem";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "an unknown fault";
}

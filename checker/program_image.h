#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a Windows executable's headers say about it, read from the file's
// first bytes without the system's help: enough to tell whether the client
// can start it the way it starts the server (a program, not a library, of
// the GUI subsystem) and for which processor it is built.

enum class ImageFault {
  kNone,
  kNoDosHeader,       // shorter than a DOS header, or no "MZ"
  kNoPeHeader,        // the header the DOS header points to is missing or not "PE\0\0"
  kNoOptionalHeader,  // too short for the optional header's fields, or an unknown magic
};

// The numbers and offsets of the PE format, as Microsoft documents it for
// PE/COFF files (held to windows.h's by checker/win32/program_image_numbers_win32.cpp).
inline constexpr uint16_t kDosSignature = 0x5A4D;  // "MZ"
inline constexpr std::size_t kDosHeaderBytes = 64;
inline constexpr std::size_t kNewHeaderOffsetAt = 0x3C;  // e_lfanew
inline constexpr uint32_t kPeSignature = 0x00004550;     // "PE\0\0"
inline constexpr std::size_t kSignatureBytes = 4;
inline constexpr std::size_t kFileHeaderBytes = 20;
inline constexpr std::size_t kMachineAt = 0;
inline constexpr std::size_t kCharacteristicsAt = 18;
inline constexpr std::size_t kSubsystemAt = 68;  // in the optional header, for PE32 and PE32+ alike
inline constexpr uint16_t kPe32Magic = 0x10B;
inline constexpr uint16_t kPe32PlusMagic = 0x20B;
inline constexpr uint16_t kDllCharacteristic = 0x2000;
inline constexpr uint16_t kMachineX86 = 0x14C;
inline constexpr uint16_t kMachineX64 = 0x8664;
inline constexpr uint16_t kMachineArm64 = 0xAA64;
inline constexpr uint16_t kSubsystemWindowsGui = 2;
inline constexpr uint16_t kSubsystemWindowsConsole = 3;

struct ProgramImage {
  ImageFault fault = ImageFault::kNone;
  uint16_t machine = 0;    // IMAGE_FILE_HEADER.Machine: kMachineX86, ...
  bool pe32_plus = false;  // a 64-bit optional header
  bool dll = false;        // kDllCharacteristic: a library, which cannot be started
  uint16_t subsystem = 0;  // kSubsystemWindowsGui, kSubsystemWindowsConsole, ...
};

// The headers of the image whose first size bytes are bytes (reading
// stops at the optional header's subsystem field, so the first few hundred
// bytes are enough for any image a linker makes). A fault says what was
// missing; the fields after it are left as they were.
ProgramImage ReadProgramImage(const unsigned char* bytes, std::size_t size);

// "x86 (32-bit)", "x64 (64-bit)", "ARM64 (64-bit)", or "machine 0x1C4" for
// another machine.
std::string DescribeMachine(uint16_t machine);
// "the Windows GUI subsystem (2)", "the Windows console subsystem (3)", or
// "subsystem 10" for another one.
std::string DescribeSubsystem(uint16_t subsystem);
// The fault in words, for a report line: "no DOS header (\"MZ\")", ...
std::string DescribeImageFault(ImageFault fault);

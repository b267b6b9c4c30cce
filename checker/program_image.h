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

struct ProgramImage {
  ImageFault fault = ImageFault::kNone;
  uint16_t machine = 0;    // IMAGE_FILE_HEADER.Machine: 0x14C x86, 0x8664 x64, 0xAA64 ARM64, ...
  bool pe32_plus = false;  // a 64-bit optional header
  bool dll = false;        // IMAGE_FILE_DLL: a library, which cannot be started
  uint16_t subsystem = 0;  // 2 Windows GUI, 3 Windows console, ...
};

inline constexpr uint16_t kSubsystemWindowsGui = 2;
inline constexpr uint16_t kSubsystemWindowsConsole = 3;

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

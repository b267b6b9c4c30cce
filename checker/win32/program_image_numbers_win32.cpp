// The PE format's numbers that the portable reading of an executable's
// headers restates (checker/program_image.h), held to windows.h's.
#include <windows.h>

#include <cstddef>

#include "checker/program_image.h"

// These comparisons happen while compiling: a number that differs from the Windows headers stops
// the build, and nothing here runs.
static_assert(kDosSignature == IMAGE_DOS_SIGNATURE, "the DOS header keeps Windows' signature");
static_assert(kDosHeaderBytes == sizeof(IMAGE_DOS_HEADER), "the DOS header keeps Windows' size");
// This field, at byte 60, is the last of the 64-byte DOS header and holds the file offset of the
// PE signature.
static_assert(kNewHeaderOffsetAt == offsetof(IMAGE_DOS_HEADER, e_lfanew), "e_lfanew keeps Windows' offset");
static_assert(kPeSignature == IMAGE_NT_SIGNATURE, "the PE header keeps Windows' signature");
// The signature is 4 bytes, and the 64-bit headers place the file header at the same offset.
static_assert(kSignatureBytes == offsetof(IMAGE_NT_HEADERS32, FileHeader),
              "the file header follows the signature");
static_assert(kFileHeaderBytes == sizeof(IMAGE_FILE_HEADER) && kFileHeaderBytes == IMAGE_SIZEOF_FILE_HEADER,
              "the file header keeps Windows' size");
static_assert(kMachineAt == offsetof(IMAGE_FILE_HEADER, Machine), "the file header keeps Windows' layout");
static_assert(kCharacteristicsAt == offsetof(IMAGE_FILE_HEADER, Characteristics),
              "the file header keeps Windows' layout");
// One offset serves both layouts: the 64-bit header drops the 4-byte BaseOfData but widens
// ImageBase from 4 to 8 bytes, so Subsystem stays at byte 68.
static_assert(kSubsystemAt == offsetof(IMAGE_OPTIONAL_HEADER32, Subsystem) &&
                  kSubsystemAt == offsetof(IMAGE_OPTIONAL_HEADER64, Subsystem),
              "the optional headers keep Windows' layout");
static_assert(kPe32Magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC && kPe32PlusMagic == IMAGE_NT_OPTIONAL_HDR64_MAGIC,
              "the optional headers keep Windows' magic numbers");
// A single bit (0x2000) in a field of combined flags, unlike the machine and subsystem numbers
// below, which are whole values.
static_assert(kDllCharacteristic == IMAGE_FILE_DLL, "characteristics keep Windows' numbers");
static_assert(kMachineX86 == IMAGE_FILE_MACHINE_I386 && kMachineX64 == IMAGE_FILE_MACHINE_AMD64 &&
                  kMachineArm64 == IMAGE_FILE_MACHINE_ARM64,
              "machines keep Windows' numbers");
static_assert(kSubsystemWindowsGui == IMAGE_SUBSYSTEM_WINDOWS_GUI &&
                  kSubsystemWindowsConsole == IMAGE_SUBSYSTEM_WINDOWS_CUI,
              "subsystems keep Windows' numbers");

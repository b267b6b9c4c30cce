/*
 * Prints two tables: the size and the PE alignments of each listed executable in the build folder,
 * then the peak memory figures held in BenchFigures. The executables are read as plain bytes and
 * not loaded, and a read past the end gives 0, so a file too short for a header shows alignments
 * of 0. No memory is measured here, so the benchmarks that fill the figures have to run before
 * this.
 */
#include "bench/size_report_win32.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/bench_report.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/printable_text_win32.h"

namespace {

constexpr const wchar_t* kExecutables[] = {
    L"vqPipeClient.exe",
    L"vqKillPID.exe",
    L"vqPipeServer.exe",
    L"vqLogger.dll",
    L"vq_bench_minimal_client.exe",
    L"vq_bench_stamped_client.exe",
};

constexpr double kBytesPerKiB = 1024.0;

struct Alignments {
  uint32_t file = 0;  // 0 when the file is no PE image
  uint32_t section = 0;
};

// Reads little-endian, the byte order of PE headers: the bytes 50 45 00 00 give 0x00004550. With
// fewer than four bytes left the result is 0.
uint32_t ReadUint32(const std::string& bytes, std::size_t at) {
  if (at + 4 > bytes.size()) return 0;
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// The image's section and file alignment, from its optional header.
Alignments ReadAlignments(const std::wstring& path) {
  const std::string bytes = ReadBytes(path);
  // The DOS header keeps the file offset of the PE header at 0x3C.
  const uint32_t pe_header = ReadUint32(bytes, 0x3C);
  if (ReadUint32(bytes, pe_header) != 0x00004550) return Alignments{};  // "PE\0\0"
  // Skips the 4-byte signature and the 20-byte COFF header. With the PE header at 0x80 the
  // optional header starts at 0x98, and the file alignment lies at 0xBC. Both offsets used below
  // are the same in 32-bit and 64-bit images.
  const std::size_t optional_header = pe_header + 4 + 20;
  return Alignments{ReadUint32(bytes, optional_header + 36), ReadUint32(bytes, optional_header + 32)};
}

void PrintPeaks(const char* label, uint64_t working_set, uint64_t private_bytes) {
  // A process that was sampled has a working set above 0, so 0 means that no reading was taken;
  // private_bytes is not looked at then.
  if (working_set == 0) {
    std::printf("%-44s %12s\n", label, "not measured");
  } else {
    std::printf("%-44s %12llu %8.0f %12llu %8.0f\n", label, static_cast<unsigned long long>(working_set),
                working_set / kBytesPerKiB, static_cast<unsigned long long>(private_bytes),
                private_bytes / kBytesPerKiB);
  }
}

}  // namespace

void PrintSizes(const BenchFigures& figures) {
  PrintHeading("Sizes: executables (bytes on disk) and peak working sets");
  const std::wstring directory = BuildDirectory();
  std::printf("%-44s %12s %10s %10s\n", "file", "bytes", "file al.", "section al.");
  for (const wchar_t* name : kExecutables) {
    const Alignments alignments = ReadAlignments(directory + name);
    std::printf("%-44s %12lld %10lu %10lu\n", Printable(name).c_str(),
                static_cast<long long>(FileSize(directory + name)),
                static_cast<unsigned long>(alignments.file), static_cast<unsigned long>(alignments.section));
  }
  std::printf(
      "peak working set and peak private bytes (GetProcessMemoryInfo: PeakWorkingSetSize, and the\n"
      "larger of PeakPagefileUsage and PrivateUsage; largest readings while the process ran; under\n"
      "Wine the working set is the Linux process's peak resident size, Wine's own libraries included)\n");
  std::printf("%-44s %12s %8s %12s %8s\n", "run", "working set", "KiB", "private", "KiB");
  PrintPeaks("vqPipeClient.exe, NO_OP to the warm server", figures.client_peak_bytes,
             figures.client_private_bytes);
  PrintPeaks("minimal client, the same call", figures.minimal_client_peak_bytes,
             figures.minimal_client_private_bytes);
  PrintPeaks("vqKillPID.exe, watching a 500 ms victim", figures.terminator_peak_bytes,
             figures.terminator_private_bytes);
  std::fflush(stdout);
}

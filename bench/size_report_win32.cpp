#include "bench/size_report_win32.h"

#include <cstdio>
#include <string>

#include "bench/bench_process_win32.h"
#include "bench/bench_report.h"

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

void PrintPeaks(const char* label, uint64_t working_set, uint64_t private_bytes) {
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
  const std::wstring directory = ProgramDirectory();
  std::printf("%-44s %12s\n", "file", "bytes");
  for (const wchar_t* name : kExecutables) {
    std::printf("%-44s %12lld\n", Narrow(name).c_str(), static_cast<long long>(FileSize(directory + name)));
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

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
};

constexpr double kBytesPerKiB = 1024.0;

void PrintPeak(const char* label, uint64_t bytes) {
  if (bytes == 0) {
    std::printf("%-44s %12s\n", label, "not measured");
  } else {
    std::printf("%-44s %12llu %10.0f\n", label, static_cast<unsigned long long>(bytes), bytes / kBytesPerKiB);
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
      "peak working set (GetProcessMemoryInfo, largest reading while the process ran; under Wine\n"
      "this is the Linux process's peak resident size, Wine's own libraries included)\n");
  std::printf("%-44s %12s %10s\n", "run", "bytes", "KiB");
  PrintPeak("vqPipeClient.exe, NO_OP to the warm server", figures.client_peak_bytes);
  PrintPeak("minimal client, the same call", figures.minimal_client_peak_bytes);
  PrintPeak("vqKillPID.exe, watching a 500 ms victim", figures.terminator_peak_bytes);
  std::fflush(stdout);
}

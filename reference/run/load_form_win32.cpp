#include "reference/run/load_form_win32.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "reference/run/load_calls_win32.h"
#include "reference/run/load_platform_win32.h"
#include "reference/run/load_report.h"
#include "reference/run/load_run.h"
#include "reference/run/printable_text.h"
#include "reference/run/run_arguments.h"

namespace {

constexpr DWORD kLongestPath = 32768;

// vqPipeClient.exe in vq_run.exe's own folder; empty when the system
// cannot say where that is.
std::u16string ClientBesideThisProgram() {
  std::wstring path(kLongestPath, L'\0');
  const DWORD length = win32.GetModuleFileNameW(nullptr, path.data(), kLongestPath);
  if (length == 0 || length >= kLongestPath) return std::u16string();
  path.resize(length);
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return std::u16string();
  return ToUtf16(path.c_str(), separator + 1) + u"vqPipeClient.exe";
}

}  // namespace

int RunLoadForm(const LoadSettings& settings) {
  const std::u16string program = settings.client.empty() ? ClientBesideThisProgram() : settings.client;
  if (program.empty()) {
    std::fputs("vq_run: cannot tell vq_run.exe's own folder: give the client's path with --client\n", stderr);
    return kRunCannotStart;
  }
  LoadResult result;
  {
    Win32LoadPlatform platform;
    uint32_t system_error = 0;
    if (!platform.Open(system_error)) {
      std::fprintf(stderr, "vq_run: cannot make the job that holds the clients (system error %lu)\n",
                   static_cast<unsigned long>(system_error));
      return kRunCannotStart;
    }
    result = RunLoad(settings, program, platform);
  }
  for (const std::string& line : LoadReport(settings, program, result)) std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (result.stop == LoadStop::kCannotStart) {
    std::fprintf(stderr,
                 "vq_run: cannot start the client %s (system error %lu): check the path, or give it with "
                 "--client\n",
                 Printable(program).c_str(), static_cast<unsigned long>(result.system_error));
  } else if (result.stop == LoadStop::kRunLimit) {
    std::fprintf(stderr, "vq_run: the run's time-out of %lu ms came before every call had ended\n",
                 static_cast<unsigned long>(settings.run_timeout_ms));
  }
  return LoadExitCode(result);
}

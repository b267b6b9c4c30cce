// vqServerCheck: runs a vqPipeServer.exe the way vqPipeClient runs it and
// checks it against the contract the client relies on. A console program:
//   vqServerCheck.exe [--expect-exit] [--idle-wait-ms N] [--reply-wait-ms N] [--exit-wait-ms N]
//                     [--junit FILE] [FOLDER]
//   vqServerCheck.exe --help | --version
// One line per check, then a summary; exit code 0 only when every check
// passed, 1 when one failed, 2 for bad usage.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "checker/check_report.h"
#include "checker/win32/checker_calls_win32.h"
#include "checker/win32/server_checks_win32.h"
#include "checker/win32/server_probe_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

constexpr int kExitChecksFailed = 1;
constexpr int kExitUsage = 2;

void PrintLine(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// The folder this program lies in, with a trailing backslash.
std::wstring OwnFolder() {
  std::wstring path(32768, L'\0');
  path.resize(win32.GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Writes text to the file at path, replacing it.
bool WriteJunit(const std::u16string& path, const std::string& text) {
  const UniqueHandle file(win32.CreateFileW(AsWide(path.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return win32.WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(AsUtf16(argv[i]));
  CheckerArguments parsed;
  std::string error;
  if (!ParseCheckerArguments(arguments, parsed, error)) {
    std::fputs(("vqServerCheck: " + error + "\n" + CheckerUsage()).c_str(), stderr);
    return kExitUsage;
  }
  if (parsed.help) {
    std::fputs(CheckerUsage().c_str(), stdout);
    return 0;
  }
  if (parsed.version) {
    std::printf("vqServerCheck (%s) %s\n", VQ_PRODUCT_NAME, VQ_PRODUCT_VERSION);
    return 0;
  }
  std::wstring folder = parsed.folder.empty() ? OwnFolder() : std::wstring(AsWide(parsed.folder.c_str()));
  // A relative folder is the caller's: the server's start needs it whole.
  std::wstring full(32768, L'\0');
  const DWORD length =
      win32.GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (length > 0 && length < full.size()) folder.assign(full.data(), length);
  std::string refused = RefuseFolder(AsUtf16(folder.c_str()));
  const DWORD attributes = checker_win32.GetFileAttributesW(folder.c_str());
  if (refused.empty() && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    refused = Utf8(folder) + " is a file, not a folder: name the folder that holds vqPipeServer.exe";
  }
  if (!refused.empty()) {
    std::fputs(("vqServerCheck: " + refused + "\n").c_str(), stderr);
    return kExitUsage;
  }

  CheckReport report(&PrintLine);
  PrintLine("vqServerCheck: checking " + Utf8(folder) + " against the server contract");
  RunServerChecks(folder, parsed, report);
  PrintLine(report.Summary());
  if (!parsed.junit_file.empty() && !WriteJunit(parsed.junit_file, JunitXml(report))) {
    std::fputs(("vqServerCheck: could not write " + Utf8(parsed.junit_file) + " (error " +
                std::to_string(win32.GetLastError()) + "); the checks are above\n")
                   .c_str(),
               stderr);
    return kExitChecksFailed;
  }
  return report.ExitCode();
}

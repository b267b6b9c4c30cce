// vqSelfTest.exe: runs the test programs of the bundle it stands in and
// reports what passed (docs/windows-selftest.md).
#include <windows.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32_calls.h"
#include "selftest/junit_writer.h"
#include "selftest/self_test_arguments.h"
#include "selftest/self_test_report.h"
#include "selftest/self_test_run.h"
#include "selftest/win32/self_test_calls_win32.h"
#include "selftest/win32/self_test_platform_win32.h"
#include "selftest/win32/self_test_system_win32.h"

namespace {

constexpr wchar_t kManifestName[] = L"selftest-manifest.txt";
constexpr wchar_t kResultsName[] = L"selftest-results.xml";
constexpr wchar_t kReportName[] = L"selftest-report.txt";
// The build's manifest is a few kilobytes.
constexpr std::size_t kMostManifestBytes = 1u << 20;

// Hands the text to PrintLine piece by piece, without the line feeds. "a\n\nb\n" prints "a", an
// empty line and "b": a line feed at the very end adds no further line, and an empty text prints
// nothing.
void PrintText(const std::string& text, bool to_error = false) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    PrintLine(std::string_view(text).substr(start, end - start), to_error);
    start = end + 1;
  }
}

// Returns the exit code, so that wmain can report and leave in one statement.
int BadUsage(const std::string& why) {
  PrintLine("vqSelfTest: " + why, true);
  PrintText(SelfTestUsage(), true);
  return kSelfTestBadUsage;
}

int CannotRun(const std::string& why) {
  PrintLine("vqSelfTest: " + why, true);
  return kSelfTestCannotRun;
}

void PrintList(const std::vector<ManifestEntry>& entries) {
  for (const ManifestEntry& entry : entries) {
    std::string line = entry.name + "  " + entry.program;
    for (const std::string& argument : entry.arguments) line += " " + argument;
    PrintLine(line + "  (time limit " + std::to_string(entry.time_limit_s) + " s)");
  }
}

// The processors that this process may run on, as the system counts them.
unsigned ProcessorCount() {
  SYSTEM_INFO system{};
  selftest_win32.GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

std::string OptionsLine(const SelfTestOptions& options, unsigned jobs, unsigned processors) {
  std::string line = "jobs at a time: " + std::to_string(jobs) +
                     (options.jobs != 0 ? " (--jobs)" : " (two for each processor, at most 16)") + " of " +
                     std::to_string(processors) + " processors";
  if (!options.only.empty()) {
    line += "; only:";
    for (const std::string& name : options.only) line += " " + name;
  }
  return line;
}

// Removes the scratch folder when the run is over, however it ends, unless
// it is to be kept.
class ScratchFolderRemoval {
 public:
  ScratchFolderRemoval(std::wstring folder, bool keep) : folder_(std::move(folder)), keep_(keep) {}
  ~ScratchFolderRemoval() {
    if (keep_) {
      PrintLine("scratch folder kept: " + Utf8FromWide(folder_));
    } else if (!RemoveFolderTree(folder_)) {
      PrintLine(
          "vqSelfTest: could not remove the scratch folder " + Utf8FromWide(folder_) + ": remove it by hand",
          true);
    }
  }
  ScratchFolderRemoval(const ScratchFolderRemoval&) = delete;
  ScratchFolderRemoval& operator=(const ScratchFolderRemoval&) = delete;

 private:
  const std::wstring folder_;
  const bool keep_;
};

int RunInScratchFolder(const SelfTestOptions& options, const std::vector<ManifestEntry>& entries,
                       const std::wstring& bundle, const std::wstring& scratch) {
  std::vector<std::string> header = {VQ_SELFTEST_VERSION_LINE, "bundle: " + Utf8FromWide(bundle)};
  const bool nested_jobs = !options.no_nested_jobs && JobsNest();
  for (const std::string& line : SystemDescription(nested_jobs, options.no_nested_jobs))
    header.push_back(line);
  const unsigned processors = ProcessorCount();
  const unsigned jobs = JobsToRun(options, processors);
  header.push_back(OptionsLine(options, jobs, processors));
  header.push_back("scratch folder: " + Utf8FromWide(scratch) +
                   (options.keep ? " (kept)" : " (removed afterwards)"));
  for (const std::string& line : header) PrintLine(line);

  Win32SelfTestPlatform platform(nested_jobs ? JobContainment::kNested : JobContainment::kChildrenBreakAway);
  const std::vector<ProgramResult> results =
      RunTestPrograms(platform, entries, Utf8FromWide(bundle), Utf8FromWide(scratch), jobs);
  PrintLine(SummaryLine(results));

  const int exit_code = AllPassed(results) ? kSelfTestAllPassed : kSelfTestSomeFailed;
  const std::wstring results_path = FullPath(kResultsName);
  const std::wstring report_path = FullPath(kReportName);
  if (!WriteWholeFile(results_path, JUnitXml(results)) ||
      !WriteWholeFile(report_path, WithCrLf(ReportText(header, results)))) {
    const DWORD error = win32.GetLastError();
    return CannotRun("cannot write " + Utf8FromWide(results_path) + " and " + Utf8FromWide(report_path) +
                     " (system error " + std::to_string(error) +
                     "): run vqSelfTest.exe from a folder you can write to");
  }
  PrintLine("results: " + Utf8FromWide(results_path));
  PrintLine("report: " + Utf8FromWide(report_path));
  return exit_code;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // No error box may hold a run up: the test programs inherit the mode
  // (what they start with CREATE_DEFAULT_ERROR_MODE is covered by the job).
  selftest_win32.SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8FromWide(argv[i]));
  const SelfTestArgumentsOutcome parsed = ParseSelfTestArguments(arguments);
  if (!parsed.ok) return BadUsage(parsed.error);
  const SelfTestOptions& options = parsed.options;
  if (options.action == SelfTestAction::kHelp) {
    PrintText(SelfTestUsage());
    return kSelfTestAllPassed;
  }
  if (options.action == SelfTestAction::kVersion) {
    PrintLine(VQ_SELFTEST_VERSION_LINE);
    return kSelfTestAllPassed;
  }

  const std::wstring bundle = ExecutableFolder();
  if (bundle.empty()) return CannotRun("cannot tell the folder of vqSelfTest.exe");
  const std::wstring manifest_path = bundle + kManifestName;
  const std::optional<std::string> manifest_text = ReadWholeFile(manifest_path, kMostManifestBytes);
  if (!manifest_text) {
    return CannotRun("cannot read " + Utf8FromWide(manifest_path) +
                     ": run the vqSelfTest.exe of an unpacked self-test bundle, with its files beside it");
  }
  const ManifestOutcome manifest = ParseManifest(*manifest_text);
  if (!manifest.ok) return CannotRun(Utf8FromWide(manifest_path) + ", " + manifest.error);
  const std::string unknown = UnknownOnlyName(options, manifest.entries);
  if (!unknown.empty()) return BadUsage("no test program named \"" + unknown + "\" (--list shows them)");
  const std::vector<ManifestEntry> entries = SelectedEntries(options, manifest.entries);
  if (options.action == SelfTestAction::kList) {
    PrintList(entries);
    return kSelfTestAllPassed;
  }

  const std::wstring parent = ScratchParent(WideFromUtf8(options.scratch_in));
  const std::wstring scratch = MakeScratchFolder(parent);
  if (scratch.empty()) {
    const DWORD error = win32.GetLastError();
    return CannotRun("cannot make a scratch folder in " +
                     (parent.empty() ? std::string("the user's temporary folder") : Utf8FromWide(parent)) +
                     " (system error " + std::to_string(error) +
                     "): name an existing folder that you can write to with --scratch");
  }
  const ScratchFolderRemoval removal(scratch, options.keep);
  try {
    return RunInScratchFolder(options, entries, bundle, scratch);
  } catch (const std::exception& error) {
    return CannotRun(std::string("the run was cut short (") + error.what() +
                     "): run it again, or with --only for fewer test programs");
  }
}

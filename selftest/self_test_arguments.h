#pragma once

#include <string>
#include <vector>

#include "selftest/manifest.h"

// vqSelfTest's command line and exit codes.

// The exit codes, as the usage text and docs/windows-selftest.md give them.
inline constexpr int kSelfTestAllPassed = 0;
// A test program failed, crashed, hung or could not be started.
inline constexpr int kSelfTestSomeFailed = 1;
// An unknown option or test program name, or an option without its value.
inline constexpr int kSelfTestBadUsage = 2;
// The bundle cannot be run: its manifest is missing or wrong, the scratch
// folder cannot be made or the results cannot be written.
inline constexpr int kSelfTestCannotRun = 3;

enum class SelfTestAction { kRun, kList, kHelp, kVersion };

struct SelfTestOptions {
  SelfTestAction action = SelfTestAction::kRun;
  // The entries to run, by name, in the order given; empty: all of them.
  std::vector<std::string> only;
  // Keep the scratch folder after the run.
  bool keep = false;
  // How many test programs run at the same time; 0 when --jobs was not
  // given, which runs as many as the machine has processors (JobsToRun).
  unsigned jobs = 0;
  // The folder in which the scratch folder is made; empty: the user's
  // temporary folder (TMP, else TEMP, as the system gives it).
  std::string scratch_in;
  // Contain the test programs as where jobs do not nest (Windows 7), even
  // where they do: how that way is tested on later systems.
  bool no_nested_jobs = false;
};

struct SelfTestArgumentsOutcome {
  bool ok = false;
  SelfTestOptions options;
  // What is wrong, when not ok.
  std::string error;
};

// Reads the arguments after the program's name: --list, --only NAME (or
// --only=NAME, more than once), --keep, --jobs N (1 to 16), --scratch
// FOLDER, --no-nested-jobs, --help (also -h and /?), --version. Refused, saying which argument: anything
// else, an option without its value, a bad number.
SelfTestArgumentsOutcome ParseSelfTestArguments(const std::vector<std::string>& arguments);

// Checks the names of --only against the manifest. An empty text when every
// name is one of its entries; otherwise which one is not.
std::string UnknownOnlyName(const SelfTestOptions& options, const std::vector<ManifestEntry>& entries);

// The entries that options select, in the manifest's order.
std::vector<ManifestEntry> SelectedEntries(const SelfTestOptions& options,
                                           const std::vector<ManifestEntry>& entries);

// The test programs to run at the same time: those that --jobs asked for or,
// without it, two for each of the machine's processors, from 1 to 16.
unsigned JobsToRun(const SelfTestOptions& options, unsigned processors);

// The usage text, with the exit codes.
std::string SelfTestUsage();

/*
 * Turns the command line into options in one pass from left to right, stopping at the first
 * argument it cannot take. The helpers after it work on those options: one checks the asked names
 * against the manifest, one picks the entries to run and one settles how many run at once. The
 * name check belongs before the selection, since the selection silently passes over a name that
 * matches no entry. Nothing here prints or touches the system, and no state is kept between calls.
 */
#include "selftest/self_test_arguments.h"

#include <algorithm>

#include "selftest/whole_number.h"

namespace {

// The messages for --jobs and the usage text spell this limit out as 16, so a change here has to
// be made there too.
constexpr unsigned kMostJobs = 16;
// The test programs spend most of their time waiting on the programs they
// start (a server's start, a client's pauses, a held pipe): one at a time
// for each processor leaves about half of them idle.
constexpr unsigned kJobsPerProcessor = 2;

// Starts from a fresh outcome, whose ok is false, so the options read before the bad argument are
// dropped.
SelfTestArgumentsOutcome Refused(const std::string& why) {
  SelfTestArgumentsOutcome outcome;
  outcome.error = why;
  return outcome;
}

}  // namespace

// Each argument is matched in turn, and ok is set only once all of them have been taken. A bad
// argument therefore refuses the whole line, even after --help. When --scratch or --jobs is
// repeated, the last value wins; --only gathers its values instead.
SelfTestArgumentsOutcome ParseSelfTestArguments(const std::vector<std::string>& arguments) {
  SelfTestArgumentsOutcome outcome;
  SelfTestOptions& options = outcome.options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The value of an option given as "--name=value" or as "--name value".
    const auto value_of = [&](const std::string& name, std::string& value) {
      if (argument == name) {
        if (i + 1 >= arguments.size()) return false;
        // Moving i on keeps the loop from reading the value as an option. The reference argument
        // still names the option's own element. The next argument is taken whatever it looks like:
        // "--only --list" asks for a program named "--list".
        value = arguments[++i];
        return true;
      }
      // Skips the name and the "=": for "--jobs=4" the name has 6 characters, so the value starts
      // at 7 and is "4". This relies on is_option having matched first.
      value = argument.substr(name.size() + 1);
      return true;
    };
    const auto is_option = [&](const std::string& name) {
      // The "=" is part of the comparison so that "--jobsx" is not taken for --jobs.
      return argument == name || argument.rfind(name + "=", 0) == 0;
    };
    std::string value;
    if (argument == "--help" || argument == "-h" || argument == "/?") {
      options.action = SelfTestAction::kHelp;
    } else if (argument == "--version") {
      // The actions have a rank that does not depend on their order: help beats version, version
      // beats list, and list beats a run.
      if (options.action != SelfTestAction::kHelp) options.action = SelfTestAction::kVersion;
    } else if (argument == "--list") {
      if (options.action == SelfTestAction::kRun) options.action = SelfTestAction::kList;
    } else if (argument == "--keep") {
      options.keep = true;
    } else if (argument == "--no-nested-jobs") {
      options.no_nested_jobs = true;
    } else if (is_option("--scratch")) {
      if (!value_of("--scratch", value) || value.empty()) {
        return Refused("--scratch needs the folder in which to make the scratch folder");
      }
      options.scratch_in = value;
    } else if (is_option("--only")) {
      if (!value_of("--only", value) || value.empty())
        return Refused("--only needs the name of a test program");
      // A name given twice is kept once, at its first place.
      if (std::find(options.only.begin(), options.only.end(), value) == options.only.end()) {
        options.only.push_back(value);
      }
    } else if (is_option("--jobs")) {
      if (!value_of("--jobs", value)) return Refused("--jobs needs a number from 1 to 16");
      // 0 stands for a refused number here, and in the options for "--jobs not given", so it must
      // not leave this function as a given value.
      options.jobs = WholeNumberUpTo(value, kMostJobs);
      if (options.jobs == 0) return Refused("--jobs needs a number from 1 to 16, not \"" + value + "\"");
    } else {
      return Refused("unknown argument \"" + argument + "\"");
    }
  }
  outcome.ok = true;
  return outcome;
}

// Returns the first unknown name in the order given. An empty text can mean "all known" because
// the parser refuses an empty name.
std::string UnknownOnlyName(const SelfTestOptions& options, const std::vector<ManifestEntry>& entries) {
  for (const std::string& name : options.only) {
    const bool known = std::any_of(entries.begin(), entries.end(),
                                   [&](const ManifestEntry& entry) { return entry.name == name; });
    if (!known) return name;
  }
  return std::string();
}

std::vector<ManifestEntry> SelectedEntries(const SelfTestOptions& options,
                                           const std::vector<ManifestEntry>& entries) {
  if (options.only.empty()) return entries;
  std::vector<ManifestEntry> selected;
  // Walking the manifest rather than the names gives its order: with entries a, b, c and "--only c
  // --only a", the result is a, c.
  for (const ManifestEntry& entry : entries) {
    if (std::find(options.only.begin(), options.only.end(), entry.name) != options.only.end()) {
      selected.push_back(entry);
    }
  }
  return selected;
}

// A number from --jobs is returned as it is, its range having been checked by the parser.
unsigned JobsToRun(const SelfTestOptions& options, unsigned processors) {
  if (options.jobs != 0) return options.jobs;
  // The processors are capped before the multiplication so that it cannot overflow. 6 processors
  // give 12 and 32 give 16 * 2, clamped to 16; a count of 0 still gives 1.
  return std::clamp(std::min(processors, kMostJobs) * kJobsPerProcessor, 1u, kMostJobs);
}

std::string SelfTestUsage() {
  return "usage: vqSelfTest [--list] [--only NAME]... [--keep] [--jobs N] [--scratch FOLDER]\n"
         "                  [--no-nested-jobs] [--help] [--version]\n"
         "\n"
         "Runs every test program of this folder's bundle (selftest-manifest.txt), each\n"
         "with its own time limit, in a job object that ends whatever it leaves running,\n"
         "in a scratch folder under the user's temporary folder (TMP); prints one line\n"
         "per program and a summary, and writes selftest-results.xml (JUnit) and\n"
         "selftest-report.txt into the current folder.\n"
         "\n"
         "  --list        print the test programs and their time limits, run nothing\n"
         "  --only NAME   run only this test program (more than once for several)\n"
         "  --keep        keep the scratch folder (its path is printed)\n"
         "  --jobs N      run N test programs at the same time (1 to 16; default: two\n"
         "                for each of the machine's processors, at most 16)\n"
         "  --scratch FOLDER\n"
         "                make the scratch folder in FOLDER, not in TMP (a folder from\n"
         "                which application control lets programs run)\n"
         "  --no-nested-jobs\n"
         "                for testing: hold the programs as where jobs do not nest\n"
         "                (Windows 7), even where they do\n"
         "  --help        print this text\n"
         "  --version     print the version\n"
         "\n"
         "Exit codes: 0 every test passed; 1 a test failed, or a program crashed, hung,\n"
         "flooded its output or could not be started; 2 an unknown option or name (this\n"
         "text is printed); 3 the bundle cannot run (manifest missing or wrong, no\n"
         "scratch folder, results not written).\n";
}

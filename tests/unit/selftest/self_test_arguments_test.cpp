/*
 * Runs the command line of the self-test through ParseSelfTestArguments and compares the options
 * or the error that come back. Tables cover the accepted lists, the refused ones, and the scratch
 * folder and nested job settings. What is done with the options is tested next: JobsToRun settles
 * how many programs run at once, UnknownOnlyName finds a name that the manifest lacks, and
 * SelectedEntries picks the entries to run. The last test looks for each option in the usage text.
 */
#include "selftest/self_test_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"

namespace {

struct GoodArguments {
  const char* name;
  std::vector<std::string> arguments;
  SelfTestAction action;
  // The names in the order given, each once: "--only a --only a" leaves a single "a".
  std::vector<std::string> only;
  bool keep;
  unsigned jobs;  // 0: --jobs not given
};

class GoodArgumentLists : public testing::TestWithParam<GoodArguments> {};

TEST_P(GoodArgumentLists, AreRead) {
  // The list holds the arguments alone, without the program's own name: an empty list is a plain
  // run with the defaults.
  const SelfTestArgumentsOutcome read = ParseSelfTestArguments(GetParam().arguments);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(GetParam().action, read.options.action);
  EXPECT_EQ(GetParam().only, read.options.only);
  EXPECT_EQ(GetParam().keep, read.options.keep);
  EXPECT_EQ(GetParam().jobs, read.options.jobs);
}

// A value may follow its option as the next argument or after an equals sign, and both forms must
// read alike. Help wins wherever it stands, after --version as well as before --list. --list keeps
// the names of --only, so a listing can be narrowed too.
INSTANTIATE_TEST_SUITE_P(
    Cases, GoodArgumentLists,
    testing::Values(
        GoodArguments{"None", {}, SelfTestAction::kRun, {}, false, 0},
        GoodArguments{
            "OnlyTwiceBothForms", {"--only", "a", "--only=b"}, SelfTestAction::kRun, {"a", "b"}, false, 0},
        GoodArguments{
            "OnlyRepeatedOnce", {"--only", "a", "--only", "a"}, SelfTestAction::kRun, {"a"}, false, 0},
        GoodArguments{"KeepAndJobs", {"--keep", "--jobs", "4"}, SelfTestAction::kRun, {}, true, 4},
        GoodArguments{"JobsEqualsForm", {"--jobs=16"}, SelfTestAction::kRun, {}, false, 16},
        GoodArguments{"List", {"--list", "--only", "x"}, SelfTestAction::kList, {"x"}, false, 0},
        GoodArguments{"Version", {"--version"}, SelfTestAction::kVersion, {}, false, 0},
        GoodArguments{"HelpWinsOverVersion", {"--version", "--help"}, SelfTestAction::kHelp, {}, false, 0},
        GoodArguments{"HelpBeforeList", {"-h", "--list"}, SelfTestAction::kHelp, {}, false, 0},
        GoodArguments{"SlashQuestion", {"/?"}, SelfTestAction::kHelp, {}, false, 0}),
    CaseName());

// One row of the choice that JobsToRun makes: a number asked for is taken as it is, even above the
// processors, as 16 on 4. Otherwise it is twice the processors, held between 1 and 16: 4 give 8, 9
// would give 18 and are held to 16, and 0 give 1.
struct JobsCase {
  const char* name;
  unsigned asked;  // --jobs, 0 when not given
  unsigned processors;
  unsigned jobs;
};

class JobsToRunCases : public testing::TestWithParam<JobsCase> {};

TEST_P(JobsToRunCases, AreAskedOrTwoPerProcessorUpTo16) {
  SelfTestOptions options;
  options.jobs = GetParam().asked;
  // The limit has to hold without a wrapped product: 0x80000001 doubled in 32 bits is 2, yet 16 is
  // expected.
  EXPECT_EQ(GetParam().jobs, JobsToRun(options, GetParam().processors));
}

// Columns: name, --jobs, processors, jobs to run.
INSTANTIATE_TEST_SUITE_P(Cases, JobsToRunCases,
                         testing::Values(JobsCase{"AskedWinsOverProcessors", 2, 8, 2},
                                         JobsCase{"AskedMayExceedProcessors", 16, 4, 16},
                                         JobsCase{"TwoPerProcessor", 0, 4, 8},
                                         JobsCase{"TwoForOneProcessor", 0, 1, 2},
                                         JobsCase{"AtMost16", 0, 9, 16},
                                         JobsCase{"AtMost16OfMany", 0, 64, 16},
                                         JobsCase{"NoOverflowOfACountNearItsTop", 0, 0x80000001u, 16},
                                         JobsCase{"AtLeastOneWhenNoneCounted", 0, 0, 1}),
                         CaseName());

struct BadArguments {
  const char* name;
  std::vector<std::string> arguments;
  // The whole error, compared for equality, so a change of wording in the parser has to be made
  // here too.
  const char* error;
};

class BadArgumentLists : public testing::TestWithParam<BadArguments> {};

TEST_P(BadArgumentLists, AreRefusedNamingTheArgument) {
  const SelfTestArgumentsOutcome read = ParseSelfTestArguments(GetParam().arguments);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(GetParam().error, read.error);
}

// A missing value and a wrong one get different errors: just the wrong one is quoted at the end,
// as in not "17". An empty value after the equals sign counts as missing for --only and --scratch.
// Options match as a whole, so --onlyx is unknown, and so is --no-nested-jobs=1, since that option
// takes no value.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArgumentLists,
    testing::Values(
        BadArguments{"Unknown", {"--fast"}, "unknown argument \"--fast\""},
        BadArguments{"AName", {"unit_tests"}, "unknown argument \"unit_tests\""},
        BadArguments{"SingleDash", {"-keep"}, "unknown argument \"-keep\""},
        BadArguments{"OnlyWithoutName", {"--only"}, "--only needs the name of a test program"},
        BadArguments{"OnlyEmpty", {"--only="}, "--only needs the name of a test program"},
        BadArguments{"OnlyPrefixIsNoOption", {"--onlyx"}, "unknown argument \"--onlyx\""},
        BadArguments{"JobsWithout", {"--jobs"}, "--jobs needs a number from 1 to 16"},
        BadArguments{"JobsZero", {"--jobs", "0"}, "--jobs needs a number from 1 to 16, not \"0\""},
        BadArguments{"JobsTooMany", {"--jobs=17"}, "--jobs needs a number from 1 to 16, not \"17\""},
        BadArguments{"JobsNotANumber", {"--jobs", "x"}, "--jobs needs a number from 1 to 16, not \"x\""},
        BadArguments{"ScratchWithout",
                     {"--scratch"},
                     "--scratch needs the folder in which to make the scratch folder"},
        BadArguments{
            "ScratchEmpty", {"--scratch="}, "--scratch needs the folder in which to make the scratch folder"},
        BadArguments{
            "NoNestedJobsTakesNoValue", {"--no-nested-jobs=1"}, "unknown argument \"--no-nested-jobs=1\""}),
    CaseName());

struct WhereAndHow {
  const char* name;
  std::vector<std::string> arguments;
  // The folder just as it was typed, blank and closing backslash included; empty when --scratch
  // was not given. Of several, the last one counts, unlike --only, which gathers its names.
  const char* scratch_in;
  bool no_nested_jobs;
};

class ScratchAndContainment : public testing::TestWithParam<WhereAndHow> {};

TEST_P(ScratchAndContainment, AreRead) {
  const SelfTestArgumentsOutcome read = ParseSelfTestArguments(GetParam().arguments);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(GetParam().scratch_in, read.options.scratch_in);
  EXPECT_EQ(GetParam().no_nested_jobs, read.options.no_nested_jobs);
}

// {name, arguments, scratch_in, no_nested_jobs}
INSTANTIATE_TEST_SUITE_P(
    Cases, ScratchAndContainment,
    testing::Values(
        WhereAndHow{"Neither", {}, "", false},
        WhereAndHow{"ScratchWithBlank", {"--scratch", "D:\\vq test"}, "D:\\vq test", false},
        WhereAndHow{"ScratchEqualsFormLastWins", {"--scratch=C:\\a", "--scratch=C:\\b\\"}, "C:\\b\\", false},
        WhereAndHow{"NoNestedJobs", {"--no-nested-jobs", "--keep"}, "", true}),
    CaseName());

std::vector<ManifestEntry> Entries(const std::vector<std::string>& names) {
  std::vector<ManifestEntry> entries;
  entries.reserve(names.size());
  // The limit and the program are mere filling: the selection tests look at the names alone.
  for (const std::string& name : names) entries.push_back(ManifestEntry{name, 1, name + ".exe", {}});
  return entries;
}

TEST(SelfTestArguments, OnlySelectsInTheManifestsOrderAndNamesAnUnknownName) {
  const std::vector<ManifestEntry> entries = Entries({"a", "b", "c"});
  SelfTestOptions options;
  // With no name in only, nothing is filtered and all three entries are selected.
  EXPECT_EQ(3u, SelectedEntries(options, entries).size());
  options.only = {"c", "a"};
  // An empty string means that each name asked for is in the manifest.
  EXPECT_EQ("", UnknownOnlyName(options, entries));
  const std::vector<ManifestEntry> selected = SelectedEntries(options, entries);
  ASSERT_EQ(2u, selected.size());
  // Asked for as c, a but returned as a, c: the manifest decides the order, not the command line.
  EXPECT_EQ("a", selected[0].name);
  EXPECT_EQ("c", selected[1].name);
  options.only = {"a", "B", "d"};
  // The first unknown name in the order asked is returned, so "B" and not "d". Case counts here:
  // "B" does not match the entry "b".
  EXPECT_EQ("B", UnknownOnlyName(options, entries));
}

TEST(SelfTestArguments, UsageNamesEveryOptionAndExitCode) {
  const std::string usage = SelfTestUsage();
  // Looks for short parts instead of the whole text, so the usage can be reworded freely as long
  // as each option and exit code is still named. The part that is missing is printed with the
  // failure.
  for (const char* part :
       {"--list", "--only NAME", "--keep", "--jobs N", "--scratch FOLDER", "--no-nested-jobs", "--help",
        "--version", "Exit codes: 0", "1 a test failed", "2 an unknown option", "3 the bundle cannot run"}) {
    EXPECT_NE(std::string::npos, usage.find(part)) << part;
  }
}

}  // namespace

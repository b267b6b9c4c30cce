/*
 * Drives RunTestPrograms against a fake platform with a clock of its own, so limits of minutes
 * cost no real time. A test scripts each program by its file name, calls Run, then compares the
 * returned results with what the platform recorded: launches, folders made, finishes, printed
 * lines and the most programs running at once. Scripts must be in place before Run, since a
 * program without one cannot be started.
 */
#include "selftest/self_test_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fake_self_test_platform.h"

namespace {

const char kPassingResults[] = "vq-test-results 1\ncase\tS\tT\trun\tcompleted\t0\nend\t1\n";

ManifestEntry Entry(const std::string& name, unsigned limit_s) {
  // The name serves twice: as the entry's name, which becomes its scratch folder, and with .exe as
  // the key under which the test scripts the program.
  return ManifestEntry{name, limit_s, name + ".exe", {"--gtest_brief=1"}};
}

ScriptedProgram Passing(uint64_t runs_ms) {
  // In order: how long it runs in ms, its exit code, its results file, its output, and the
  // processes it leaves running.
  return ScriptedProgram{runs_ms, 0, std::string(kPassingResults), "ok\n", {}};
}

class SelfTestRun : public testing::Test {
 protected:
  // Both folders end with a backslash, as the expected paths are these texts with a name appended.
  // GoogleTest makes a new fixture for each test, so the clock and the records start afresh.
  std::vector<ProgramResult> Run(const std::vector<ManifestEntry>& entries, unsigned jobs) {
    return RunTestPrograms(platform_, entries, "C:\\bundle\\", "C:\\Temp\\vqSelfTest-8\\", jobs);
  }
  FakeSelfTestPlatform platform_;
};

TEST_F(SelfTestRun, StartsEachProgramInAFolderOfItsOwnWithItsResultsFile) {
  platform_.programs["a.exe"] = Passing(100);
  const std::vector<ProgramResult> results = Run({Entry("a", 10)}, 1);
  ASSERT_EQ(1u, platform_.launches.size());
  const ProgramLaunch& launch = platform_.launches[0];
  EXPECT_EQ("C:\\bundle\\a.exe", launch.program_path);
  EXPECT_EQ((std::vector<std::string>{"--gtest_brief=1"}), launch.arguments);
  // The results, the output and the temp folder all lie under the folder named after the entry,
  // which keeps programs that run side by side out of each other's files.
  EXPECT_EQ("C:\\Temp\\vqSelfTest-8\\a\\results.txt", launch.results_file);
  EXPECT_EQ("C:\\Temp\\vqSelfTest-8\\a\\", launch.work_folder);
  EXPECT_EQ("C:\\Temp\\vqSelfTest-8\\a\\temp\\", launch.temp_folder);
  EXPECT_EQ("C:\\Temp\\vqSelfTest-8\\a\\output.txt", launch.output_file);
  // The program's folder is made before the temp folder inside it, and both are there for the
  // launch.
  EXPECT_EQ((std::vector<std::string>{"C:\\Temp\\vqSelfTest-8\\a\\", "C:\\Temp\\vqSelfTest-8\\a\\temp\\"}),
            platform_.folders_made);
  ASSERT_EQ(1u, results.size());
  EXPECT_EQ(ProgramStatus::kPassed, results[0].status);
  EXPECT_EQ("ok\n", results[0].output);
  EXPECT_EQ(100u, results[0].end.elapsed_ms);
}

TEST_F(SelfTestRun, EndsAProgramAtItsLimitAndGoesOn) {
  // Would run 1000 s against a limit of 3 s. Its results file says that all passed, which must not
  // hide the hang.
  platform_.programs["hangs.exe"] =
      ScriptedProgram{1000000, 0, std::string(kPassingResults), "waiting\n", {}};
  platform_.programs["after.exe"] = Passing(50);
  const std::vector<ProgramResult> results = Run({Entry("hangs", 3), Entry("after", 10)}, 1);
  ASSERT_EQ(2u, results.size());
  EXPECT_EQ(ProgramStatus::kHung, results[0].status);
  EXPECT_EQ(3000u, results[0].end.elapsed_ms);
  EXPECT_EQ("waiting\n", results[0].output);
  EXPECT_EQ(ProgramStatus::kPassed, results[1].status);
  ASSERT_EQ(2u, platform_.finishes.size());
  // The fields are the program, whether the runner had to end it, and the clock at that moment.
  // The next one starts right after: 3000 + 50 = 3050.
  EXPECT_EQ((FakeSelfTestPlatform::Finished{"hangs.exe", true, 3000}), platform_.finishes[0]);
  EXPECT_EQ((FakeSelfTestPlatform::Finished{"after.exe", false, 3050}), platform_.finishes[1]);
}

TEST_F(SelfTestRun, RunsAtMostJobsAtATimeAndGivesTheResultsInTheManifestsOrder) {
  platform_.programs["slow.exe"] = Passing(900);
  platform_.programs["quick.exe"] = Passing(100);
  platform_.programs["middle.exe"] = Passing(300);
  platform_.programs["last.exe"] = Passing(100);
  const std::vector<ManifestEntry> entries = {Entry("slow", 10), Entry("quick", 10), Entry("middle", 10),
                                              Entry("last", 10)};
  const std::vector<ProgramResult> results = Run(entries, 2);
  EXPECT_EQ(2u, platform_.most_running);
  ASSERT_EQ(4u, results.size());
  // Results stand at the place of their entry, not in the order of finishing: slow ends last but
  // comes first.
  for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].name, results[i].name);
  // quick ends at 100 and middle starts; middle ends at 400 and last starts.
  EXPECT_EQ((std::vector<std::string>{"quick.exe", "middle.exe", "last.exe", "slow.exe"}),
            platform_.FinishOrder());
  // While slow holds one of the two places for 900 ms, the other three share the second: 100 + 300
  // + 100 = 500 ms. The whole run therefore takes as long as slow alone.
  EXPECT_EQ(900u, platform_.now_ms);
  // Each line is printed as its program ends.
  ASSERT_EQ(4u, platform_.printed.size());
  EXPECT_EQ(0u, platform_.printed[0].find("PASS   quick"));
  EXPECT_EQ(0u, platform_.printed[3].find("PASS   slow"));
}

TEST_F(SelfTestRun, OneAtATimeUnlessToldOtherwise) {
  for (const char* name : {"a.exe", "b.exe", "c.exe"}) platform_.programs[name] = Passing(10);
  // With one job, each program starts after the one before it has ended, so the finishing order is
  // that of the manifest.
  Run({Entry("a", 1), Entry("b", 1), Entry("c", 1)}, 1);
  EXPECT_EQ(1u, platform_.most_running);
  EXPECT_EQ((std::vector<std::string>{"a.exe", "b.exe", "c.exe"}), platform_.FinishOrder());
}

TEST_F(SelfTestRun, AProgramThatCannotStartFailsAndTheRunGoesOn) {
  platform_.programs["after.exe"] = Passing(10);
  // "missing" has no script, so the platform refuses to start it with system error 2. The failure
  // becomes a result of its own, and the next program still runs.
  const std::vector<ProgramResult> results = Run({Entry("missing", 10), Entry("after", 10)}, 1);
  EXPECT_EQ(ProgramStatus::kNotStarted, results[0].status);
  EXPECT_EQ("missing.exe could not be started (system error 2)", results[0].cases[0].message);
  EXPECT_EQ(ProgramStatus::kPassed, results[1].status);
}

TEST_F(SelfTestRun, AFolderThatCannotBeMadeStartsNothing) {
  platform_.programs["a.exe"] = Passing(10);
  platform_.folders_fail = true;
  const std::vector<ProgramResult> results = Run({Entry("a", 10)}, 1);
  // Without its folder a program would have nowhere to put its results and output, so no launch is
  // tried, and the note names the folder.
  EXPECT_TRUE(platform_.launches.empty());
  EXPECT_EQ(ProgramStatus::kNotStarted, results[0].status);
  EXPECT_EQ("its scratch folder C:\\Temp\\vqSelfTest-8\\a\\ could not be made", results[0].end.note);
}

TEST_F(SelfTestRun, TakesWhatTheProgramLeftRunningAndItsExitCode) {
  // No results file and an exception code: the status is a crash and not missing results, and the
  // names of the processes left behind reach the result unchanged.
  platform_.programs["a.exe"] = ScriptedProgram{10, 0xC0000005, std::nullopt, "", {"a.exe", "b.exe"}};
  const std::vector<ProgramResult> results = Run({Entry("a", 10)}, 1);
  EXPECT_EQ(ProgramStatus::kCrashed, results[0].status);
  EXPECT_EQ((std::vector<std::string>{"a.exe", "b.exe"}), results[0].end.processes_ended);
  EXPECT_EQ(0xC0000005u, results[0].end.exit_code);
}

// A program that prints without end is ended at the first look after its
// output passes the limit, its output is read only as far as its end, and
// the run goes on.
TEST_F(SelfTestRun, EndsAProgramThatFloodsItsOutputAndReadsOnlyTheEndOfIt) {
  // 100 bytes a millisecond: past 16 MiB after 167 773 ms, seen at the look at 168 000.
  platform_.programs["floods.exe"] = ScriptedProgram{10000000, 0, std::nullopt, "line\nlast line\n", {}, 100};
  platform_.programs["after.exe"] = Passing(50);
  // The limit of 600 s lies far beyond the 168 s at which the flood is seen, so the program is
  // ended for its output and not for its time.
  const std::vector<ProgramResult> results = Run({Entry("floods", 600), Entry("after", 10)}, 1);
  ASSERT_EQ(2u, results.size());
  EXPECT_EQ(ProgramStatus::kFlooded, results[0].status);
  EXPECT_EQ("floods.exe printed more than 16 MiB and was ended", results[0].cases[0].message);
  EXPECT_EQ((FakeSelfTestPlatform::Finished{"floods.exe", true, 168000}), platform_.finishes[0]);
  // 168000 ms at 100 bytes each, a little over the 16777216 bytes of 16 MiB, since the size is
  // checked at the looks and not at each write.
  EXPECT_EQ(16800000u, results[0].end.output_bytes);
  // The largest read of the run: however much a program prints, no more than the tail is taken
  // into memory.
  EXPECT_EQ(kOutputTailBytes, platform_.most_read);
  // The text read starts with "line", which may be the rest of a broken line and is dropped. The
  // 10 bytes of "last line" and its line feed remain: 16800000 - 10 = 16799990.
  EXPECT_EQ("[... the first 16799990 bytes left out ...]\nlast line\n", results[0].output);
  EXPECT_EQ(0u, platform_.printed[0].find("FLOOD  floods  floods.exe printed more than 16 MiB"))
      << platform_.printed[0];
  EXPECT_EQ(ProgramStatus::kPassed, results[1].status);
}

// Results larger than GoogleTest writes are not read, and the program fails
// as one that wrote none.
TEST_F(SelfTestRun, ResultsTooLargeToBeGoogleTestsAreNotRead) {
  // 40 MiB of blanks with exit code 0: the exit code alone does not let a program pass.
  platform_.programs["big.exe"] = ScriptedProgram{10, 0, std::string(40u << 20, ' '), "", {}};
  const std::vector<ProgramResult> results = Run({Entry("big", 10)}, 1);
  EXPECT_EQ(ProgramStatus::kNoResults, results[0].status);
}

}  // namespace

/*
 * Gives ReadProgramResult a manifest entry, the way a program ended, the text of its results file
 * if there was one, and its output, then compares the status and the cases that come back. Where
 * the program's own results cannot explain the end, the result holds a failed case made by the
 * runner, whose detail carries the end of the output. The helpers build one kind of end each, and
 * a table pairs ends with results. Later tests cover cutting long output and wording exit codes.
 */
#include "selftest/program_result.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "case_name.h"
#include "google_test_sample.h"

namespace {

// The runner's own messages are built from this entry: the program's file name opens them, and 120
// is the limit named when it hangs. Changing it means changing the expected texts below.
const ManifestEntry kEntry{"client_tests", 120, "vq_client_wine_tests.exe", {"--gtest_brief=1"}};
const char kNoResultsMessage[] = "vq_client_wine_tests.exe ended with exit code 0 and wrote no test results";

// The table cuts this text by byte count, so its length matters: 18 bytes for the first line, 29
// and 27 for the cases and 6 for the end line, 80 in all. substr(0, 50) stops three bytes into the
// second case, and substr(0, 74) drops just the end line. Both must count as no results.
const char kAllPassResults[] =
    "vq-test-results 1\n"
    "case\tA\tOne\trun\tcompleted\t0.5\n"
    "case\tA\tTwo\trun\tcompleted\t0\n"
    "end\t2\n";
// A complete file whose end line counts no case. It differs from a missing file: the program fails
// because it ran no test, not because it wrote no results.
const char kNoTestResults[] = "vq-test-results 1\nend\t0\n";

// Leaves the kind of end at its default, which stands for a program that ended by itself.
ProgramEnd Exited(uint32_t exit_code) {
  ProgramEnd end;
  end.exit_code = exit_code;
  end.elapsed_ms = 1500;
  return end;
}

TEST(ProgramResult, TakesEveryCaseOfTheResultsFile) {
  const ProgramResult result = ReadProgramResult(kEntry, Exited(1), std::string(kGoogleTestResults), "out");
  EXPECT_EQ(ProgramStatus::kFailed, result.status);
  ASSERT_EQ(4u, result.cases.size());
  EXPECT_EQ("Suite", result.cases[0].suite);
  EXPECT_EQ("Passes", result.cases[0].name);
  EXPECT_EQ(CaseStatus::kPassed, result.cases[0].status);
  EXPECT_EQ("0.004", result.cases[0].time_s);
  EXPECT_EQ(CaseStatus::kFailed, result.cases[1].status);
  // The message is one line: the place and the first line of the text, joined by a colon and a
  // blank. The detail keeps the line feeds.
  EXPECT_EQ("t.cpp:3: Expected equality of these values:", result.cases[1].message);
  EXPECT_EQ("t.cpp:3\nExpected equality of these values:\na <b> & \"c\"", result.cases[1].detail);
  EXPECT_EQ(CaseStatus::kSkipped, result.cases[2].status);
  EXPECT_EQ("not enforced by this system: seen x", result.cases[2].message);
  EXPECT_EQ(CaseStatus::kSkipped, result.cases[3].status);
  EXPECT_EQ("not run", result.cases[3].message);
  EXPECT_EQ(1u, result.Count(CaseStatus::kFailed));
  EXPECT_EQ(2u, result.Count(CaseStatus::kSkipped));
  EXPECT_EQ("out", result.output);
}

struct EndCase {
  const char* name;
  ProgramEnd end;
  // No value means that no results file was there, while an empty string is a file with nothing in
  // it.
  std::optional<std::string> results;
  ProgramStatus status;
  // Counts the runner's own case too: two passed cases and exit code 1 give 3.
  std::size_t cases;
  const char* last_message;  // of the last case, when it is the runner's own
};

ProgramEnd TimedOut() {
  ProgramEnd end;
  end.kind = ProgramEnd::Kind::kTimedOut;
  return end;
}

ProgramEnd Flooded() {
  ProgramEnd end;
  end.kind = ProgramEnd::Kind::kFlooded;
  return end;
}

ProgramEnd NotStarted() {
  ProgramEnd end;
  end.kind = ProgramEnd::Kind::kNotStarted;
  end.system_error = 2;
  return end;
}

class ProgramEnds : public testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnds, GiveTheStatusAndTheRunnersOwnCase) {
  const EndCase& test_case = GetParam();
  const ProgramResult result = ReadProgramResult(kEntry, test_case.end, test_case.results, "the output");
  EXPECT_EQ(test_case.status, result.status);
  ASSERT_EQ(test_case.cases, result.cases.size());
  // An empty last_message marks a row where the runner adds no case. Otherwise its case is the
  // last one, with the program as suite and the manifest's name as case name.
  if (test_case.last_message[0] != '\0') {
    const CaseResult& own = result.cases.back();
    EXPECT_EQ(CaseStatus::kFailed, own.status);
    EXPECT_EQ(test_case.last_message, own.message);
    EXPECT_EQ("vq_client_wine_tests.exe", own.suite);
    EXPECT_EQ("client_tests", own.name);
  }
}

// How the program ended outranks what it wrote: Hung and Flooded come with results that all
// passed, yet keep just the runner's case. A crash after good results keeps both of them and adds
// a third. Without results, an exception code still gives kCrashed, while exit code 3, or 0 with a
// file that cannot be read, gives kNoResults.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramEnds,
    testing::Values(
        EndCase{"AllPassed", Exited(0), std::string(kAllPassResults), ProgramStatus::kPassed, 2, ""},
        EndCase{"ExitCodeWithoutFailedCase", Exited(1), std::string(kAllPassResults), ProgramStatus::kFailed,
                3, "vq_client_wine_tests.exe ended with exit code 1 though no test failed"},
        EndCase{"CrashAfterWritingResults", Exited(0xC0000005), std::string(kAllPassResults),
                ProgramStatus::kCrashed, 3,
                "vq_client_wine_tests.exe ended with exception 0xC0000005 though no test failed"},
        EndCase{"NoTestRun", Exited(0), std::string(kNoTestResults), ProgramStatus::kFailed, 1,
                "vq_client_wine_tests.exe ran no test"},
        EndCase{"CrashWithoutResults", Exited(0xC0000409), std::nullopt, ProgramStatus::kCrashed, 1,
                "vq_client_wine_tests.exe ended with exception 0xC0000409 and wrote no test results"},
        EndCase{"AbortWithoutResults", Exited(3), std::nullopt, ProgramStatus::kNoResults, 1,
                "vq_client_wine_tests.exe ended with exit code 3 and wrote no test results"},
        EndCase{"ResultsCutShort", Exited(0), std::string(kAllPassResults).substr(0, 50),
                ProgramStatus::kNoResults, 1, kNoResultsMessage},
        EndCase{"ResultsCutBeforeTheirEnd", Exited(0), std::string(kAllPassResults).substr(0, 74),
                ProgramStatus::kNoResults, 1, kNoResultsMessage},
        EndCase{"EmptyResults", Exited(0), std::string(), ProgramStatus::kNoResults, 1, kNoResultsMessage},
        EndCase{"GarbledResults", Exited(0),
                std::string("vq-test-results 1\ncase\tA\tO\\ne\\q\trun\tcompleted\t0\nend\t1\n"),
                ProgramStatus::kNoResults, 1, kNoResultsMessage},
        EndCase{"OtherFile", Exited(0), std::string("<testsuites/>"), ProgramStatus::kNoResults, 1,
                kNoResultsMessage},
        EndCase{"Hung", TimedOut(), std::string(kAllPassResults), ProgramStatus::kHung, 1,
                "vq_client_wine_tests.exe did not end within its time limit of 120 s and was ended"},
        EndCase{"Flooded", Flooded(), std::string(kAllPassResults), ProgramStatus::kFlooded, 1,
                "vq_client_wine_tests.exe printed more than 16 MiB and was ended"},
        EndCase{"NotStarted", NotStarted(), std::nullopt, ProgramStatus::kNotStarted, 1,
                "vq_client_wine_tests.exe could not be started (system error 2)"}),
    CaseName());

// Failures count before skips; the texts lose the control characters
// (but tab, line feed and carriage return) that GoogleTest's XML could not
// hold, so the JUnit file and the report say what they said from it.
TEST(ProgramResult, AFailedPartMakesTheCaseFailedAndControlCharactersGo) {
  // The doubled backslashes put a backslash and a letter into the file, which the reader turns
  // back into a line feed, tab or carriage return. The plain tabs separate the fields. The \x01 is
  // the raw character that must vanish.
  const std::string results =
      "vq-test-results 1\n"
      "case\tS\tBoth\trun\tskipped\t0.25\n"
      "skipped\tt.cpp:1\\nlater\tt.cpp:1\\nlater\n"
      "failure\tt.cpp:2\\nwent\x01 wrong\\tthere\tt.cpp:2\\nwent\x01 wrong\\tthere\\r\\nStack trace:\n"
      "case\tNonTestSuiteFailure\t\trun\tcompleted\t0\n"
      "failure\tenv.cpp:9\\nset-up failed\tenv.cpp:9\\nset-up failed\n"
      "end\t2\n";
  const ProgramResult result = ReadProgramResult(kEntry, Exited(1), results, "");
  EXPECT_EQ(ProgramStatus::kFailed, result.status);
  ASSERT_EQ(2u, result.cases.size());
  EXPECT_EQ(CaseStatus::kFailed, result.cases[0].status);
  EXPECT_EQ("0.25", result.cases[0].time_s);
  EXPECT_EQ("t.cpp:2: went wrong\tthere", result.cases[0].message);
  EXPECT_EQ("t.cpp:2\nwent wrong\tthere\r\nStack trace:", result.cases[0].detail);
  EXPECT_EQ("NonTestSuiteFailure", result.cases[1].suite);
  // A failure outside any test comes with an empty case name, which is kept and does not make the
  // file unreadable.
  EXPECT_EQ("", result.cases[1].name);
  EXPECT_EQ("env.cpp:9: set-up failed", result.cases[1].message);
}

TEST(ProgramResult, TheRunnersCaseCarriesTheEndOfTheOutput) {
  // 10012 bytes, more than the runner's case may carry: its detail must stay under 4100 bytes and
  // still hold the last words, while the result keeps the output whole.
  const std::string output = std::string(10000, 'x') + "\nlast words\n";
  const ProgramResult result = ReadProgramResult(kEntry, TimedOut(), std::nullopt, output);
  EXPECT_NE(std::string::npos, result.cases[0].detail.find("last words"));
  EXPECT_LT(result.cases[0].detail.size(), 4100u);
  EXPECT_EQ(output, result.output);
}

TEST(ProgramResult, TailOfOutputStartsAtALineAndSaysWhatIsLeftOut) {
  EXPECT_EQ("short", TailOfOutput("short", 10));
  // The last 6 of the 12 bytes begin inside "bbb", so the cut moves on to the next line start at
  // byte 8, and 8 bytes are reported as left out.
  EXPECT_EQ("[... the first 8 bytes left out ...]\nccc\n", TailOfOutput("aaa\nbbb\nccc\n", 6));
  // Of an output of which only the end was read, counted from the whole.
  EXPECT_EQ("[... the first 1008 bytes left out ...]\nccc\n", TailOfOutputEnd("bb\nccc\n", 1012));
  EXPECT_EQ("whole\n", TailOfOutputEnd("whole\n", 6));
}

// The runner read only the end of a long output: the result and its own
// case say how much came before it.
TEST(ProgramResult, AnOutputReadOnlyAtItsEndSaysHowMuchWasLeftOut) {
  ProgramEnd end = TimedOut();
  // The count for the whole output, far above the 5012 bytes handed over, tells that the text is
  // just its end. Its first line may be broken and goes, which leaves the 11 bytes of "last words"
  // and its line feed: 50000000 - 11 = 49999989.
  end.output_bytes = 50000000;
  const std::string last = std::string(5000, 'x') + "\nlast words\n";
  const ProgramResult result = ReadProgramResult(kEntry, end, std::nullopt, last);
  EXPECT_EQ("[... the first 49999989 bytes left out ...]\nlast words\n", result.output);
  EXPECT_EQ("[... the first 49999989 bytes left out ...]\nlast words\n", result.cases[0].detail);
}

TEST(ProgramResult, DescribesExitCodes) {
  EXPECT_EQ("exit code 0", DescribeExitCode(0));
  // 0xBFFFFFFF is the highest code below 0xC0000000 and still prints as a decimal exit code; the
  // codes from the range above it print as exceptions in hexadecimal.
  EXPECT_EQ("exit code 3221225471", DescribeExitCode(0xBFFFFFFF));
  EXPECT_EQ("exception 0xC0000005", DescribeExitCode(0xC0000005));
  EXPECT_EQ("exception 0xE1D0E1D0", DescribeExitCode(0xE1D0E1D0));
}

}  // namespace

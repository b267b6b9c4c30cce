/*
 * Builds three program results with ReadProgramResult, one passed, one failed and one hung, and
 * compares the texts made from them: the line for each program, the summary and the full report.
 * Because the results go through the real reader, its counts and messages show up in the expected
 * texts. A last test covers the conversion of line ends.
 */
#include "selftest/self_test_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "google_test_sample.h"

namespace {

// Two cases, one of them skipped. The skipped line belongs to the case line above it, and the end
// line counts the cases, not the lines.
const char kPassResults[] =
    "vq-test-results 1\n"
    "case\tS\tA\trun\tcompleted\t0\n"
    "case\tS\tB\trun\tskipped\t0\n"
    "skipped\tf.cpp:9\\nnot enforced by this system: the level was 2\t"
    "f.cpp:9\\nnot enforced by this system: the level was 2\n"
    "end\t2\n";

ProgramResult Passed() {
  ProgramEnd end;
  end.elapsed_ms = 3140;
  return ReadProgramResult(ManifestEntry{"facts", 60, "windows_facts.exe", {}}, end,
                           std::string(kPassResults), "passed output");
}

ProgramResult Failed() {
  ProgramEnd end;
  end.exit_code = 1;
  end.elapsed_ms = 41000;
  // Processes that were still running when the program ended; the line names them after the
  // semicolon, with their count.
  end.processes_ended = {"vqPipeServer.exe", "cmd.exe"};
  return ReadProgramResult(ManifestEntry{"client", 120, "client.exe", {}}, end,
                           std::string(kGoogleTestResults), "failed output\nsecond line");
}

ProgramResult Hung() {
  ProgramEnd end;
  end.kind = ProgramEnd::Kind::kTimedOut;
  end.elapsed_ms = 180000;
  end.note = "ran outside a job of its own";
  return ReadProgramResult(ManifestEntry{"stress", 180, "stress.exe", {}}, end, std::nullopt, "");
}

TEST(SelfTestReport, OneLinePerProgram) {
  // Times are given in seconds with one decimal: 3140 ms becomes 3.1 s.
  EXPECT_EQ("PASS   facts  2 tests, 1 skipped  3.1 s", ProgramLine(Passed()));
  EXPECT_EQ(
      "FAIL   client  4 tests, 1 failed, 2 skipped  41.0 s; 2 processes it left running ended: "
      "vqPipeServer.exe "
      "cmd.exe",
      ProgramLine(Failed()));
  // A hung program has just the runner's own case, so the line gives that case's message in place
  // of the counts, and the note follows the time.
  EXPECT_EQ(
      "HUNG   stress  stress.exe did not end within its time limit of 180 s and was ended  180.0 s; ran "
      "outside a "
      "job of its own",
      ProgramLine(Hung()));
}

TEST(SelfTestReport, SummaryCountsProgramsAndTests) {
  EXPECT_EQ("vqSelfTest: 1 test program, 2 tests: all passed (1 skipped)", SummaryLine({Passed()}));
  // 2 + 4 + 1 = 7 tests, where the 1 is the runner's case for the hung program. That case also
  // counts as failed, which makes 2 failures in 2 programs.
  EXPECT_EQ("vqSelfTest: 3 test programs, 7 tests: 2 failed in 2 programs, 3 skipped",
            SummaryLine({Passed(), Failed(), Hung()}));
  EXPECT_TRUE(AllPassed({Passed(), Passed()}));
  EXPECT_FALSE(AllPassed({Passed(), Hung()}));
  // A run without results has not passed, so a selection that ran nothing cannot look like a
  // success.
  EXPECT_FALSE(AllPassed({}));
}

TEST(SelfTestReport, ListsTheSkippedWithTheirReasonsTheFailedAndTheOutputOfWhatDidNotPass) {
  const std::string report = ReportText({"vqSelfTest 1.0", "system: Windows"}, {Passed(), Failed(), Hung()});
  EXPECT_EQ(0u, report.find("vqSelfTest 1.0\nsystem: Windows\n\nTest programs:\n  PASS   facts"));
  // The reason appears without the place f.cpp:9 that the results file gives before it, while the
  // failures below keep theirs.
  EXPECT_NE(std::string::npos, report.find("Skipped (with the reason):\n"
                                           "  facts: S.B: not enforced by this system: the level was 2\n"));
  EXPECT_NE(std::string::npos, report.find("  client: Other.DISABLED_Off: not run\n"));
  EXPECT_NE(std::string::npos, report.find("Failed:\n\nclient: Suite.Fails\n  t.cpp:3\n  Expected equality"));
  EXPECT_NE(std::string::npos, report.find("\nstress: stress.exe.stress\n  stress.exe did not end"));
  EXPECT_NE(std::string::npos, report.find("Output of client:\n  failed output\n  second line\n"));
  // The output of a passed program stays out of the report.
  EXPECT_EQ(std::string::npos, report.find("passed output"));
}

TEST(SelfTestReport, WritesCrLfLineEndsOnce) {
  // The CR LF that is already there must not become CR CR LF, while each bare line feed gains its
  // carriage return.
  EXPECT_EQ("a\r\nb\r\n\r\nc", WithCrLf("a\nb\r\n\nc"));
  EXPECT_EQ("\r\n", WithCrLf("\n"));
}

}  // namespace

#include "selftest/junit_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "google_test_sample.h"

namespace {

// The JUnit file of the two programs below, byte for byte.
const char kTwoProgramsJUnit[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites name=\"vqSelfTest\" tests=\"5\" failures=\"2\" errors=\"0\" skipped=\"2\" time=\"62.500\">\n"
    "  <testsuite name=\"first\" tests=\"4\" failures=\"1\" errors=\"0\" skipped=\"2\" time=\"2.500\">\n"
    "    <testcase classname=\"first.Suite\" name=\"Passes\" time=\"0.004\"/>\n"
    "    <testcase classname=\"first.Suite\" name=\"Fails\" time=\"0.000\">\n"
    "      <failure message=\"t.cpp:3: Expected equality of these values:\">t.cpp:3\n"
    "Expected equality of these values:\n"
    "a &lt;b&gt; &amp; &quot;c&quot;</failure>\n"
    "    </testcase>\n"
    "    <testcase classname=\"first.Other\" name=\"Skips\" time=\"0.000\">\n"
    "      <skipped message=\"not enforced by this system: seen x\">t.cpp:4\n"
    "not enforced by this system: seen x</skipped>\n"
    "    </testcase>\n"
    "    <testcase classname=\"first.Other\" name=\"DISABLED_Off\" time=\"0.000\">\n"
    "      <skipped message=\"not run\"></skipped>\n"
    "    </testcase>\n"
    "    <system-out>printed &lt;stuff&gt; &amp; ?? more</system-out>\n"
    "  </testsuite>\n"
    "  <testsuite name=\"second\" tests=\"1\" failures=\"1\" errors=\"0\" skipped=\"0\" time=\"60.000\">\n"
    "    <testcase classname=\"second.second.exe\" name=\"second\" time=\"0.000\">\n"
    "      <failure message=\"second.exe did not end within its time limit of 60 s and was "
    "ended\"></failure>\n"
    "    </testcase>\n"
    "  </testsuite>\n"
    "</testsuites>\n";

std::vector<ProgramResult> TwoPrograms() {
  ProgramEnd failed_end;
  failed_end.exit_code = 1;
  failed_end.elapsed_ms = 2500;
  ProgramResult failed =
      ReadProgramResult(ManifestEntry{"first", 60, "first.exe", {}}, failed_end,
                        std::string(kGoogleTestResults), "printed <stuff> & \x01\xFF more");
  ProgramEnd hung_end;
  hung_end.kind = ProgramEnd::Kind::kTimedOut;
  hung_end.elapsed_ms = 60000;
  ProgramResult hung =
      ReadProgramResult(ManifestEntry{"second", 60, "second.exe", {}}, hung_end, std::nullopt, "");
  return {failed, hung};
}

// The whole file, as CI systems read it: the counts, a suite a program, a
// case a test (classname: program and suite), each failure's and skip's
// first line as its message and the whole as its text, and the output of a
// program that did not pass, made fit for XML.
TEST(JUnitXml, HoldsEveryCaseOfEveryProgramWithItsCounts) {
  EXPECT_EQ(kTwoProgramsJUnit, JUnitXml(TwoPrograms()));
}

TEST(JUnitXml, APassingProgramCarriesNoOutput) {
  ProgramEnd end;
  const ProgramResult passed = ReadProgramResult(
      ManifestEntry{"p", 1, "p.exe", {}}, end,
      std::string("vq-test-results 1\ncase\tS\tT\trun\tcompleted\t0\nend\t1\n"), "lots of output");
  EXPECT_EQ(std::string::npos, JUnitXml({passed}).find("system-out"));
}

}  // namespace

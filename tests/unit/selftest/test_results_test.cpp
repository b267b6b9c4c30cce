/*
 * Checks the line-based text that stores test records, from both sides. TestResultsText must give
 * the sample text for SampleRecords, and ReadTestResults must turn that text back into equal
 * records. A second test sends awkward bytes through writer and reader together, and a table of
 * damaged texts must make the reader return an empty optional. SampleRecords and
 * kGoogleTestResults describe the same run, so a change to one needs the same change to the other.
 */
#include "selftest/test_results.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "case_name.h"
#include "google_test_sample.h"

namespace {

// Covers a case without parts, one with a failed part, one with a part that did not fail, and one
// that did not run. The message texts hold a line feed, which must not break the one-line layout.
std::vector<TestRecord> SampleRecords() {
  const std::string fails = "t.cpp:3\nExpected equality of these values:\na <b> & \"c\"";
  const std::string skips = "t.cpp:4\nnot enforced by this system: seen x";
  // clang-format off
  //        suite    name            status    result        seconds  parts: failed, summary, message
  return {
      {"Suite", "Passes",       "run",    "completed",  "0.004", {}},
      {"Suite", "Fails",        "run",    "completed",  "0",     {{true, fails, fails}}},
      {"Other", "Skips",        "run",    "skipped",    "0",     {{false, skips, skips}}},
      {"Other", "DISABLED_Off", "notrun", "suppressed", "0",     {}},
  };
  // clang-format on
}

// Sizes are asserted before indexing, since a shorter read would be indexed past its end. A failed
// ASSERT leaves this helper alone; the calling test goes on.
void ExpectSame(const std::vector<TestRecord>& expected, const std::vector<TestRecord>& read) {
  ASSERT_EQ(expected.size(), read.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].suite, read[i].suite) << i;
    EXPECT_EQ(expected[i].name, read[i].name) << i;
    EXPECT_EQ(expected[i].status, read[i].status) << i;
    EXPECT_EQ(expected[i].result, read[i].result) << i;
    EXPECT_EQ(expected[i].seconds, read[i].seconds) << i;
    ASSERT_EQ(expected[i].parts.size(), read[i].parts.size()) << i;
    for (std::size_t j = 0; j < expected[i].parts.size(); ++j) {
      EXPECT_EQ(expected[i].parts[j].failed, read[i].parts[j].failed) << i;
      EXPECT_EQ(expected[i].parts[j].summary, read[i].parts[j].summary) << i;
      EXPECT_EQ(expected[i].parts[j].message, read[i].parts[j].message) << i;
    }
  }
}

TEST(TestResults, WritesOneLineARecordAndAPartAndReadsThemBack) {
  EXPECT_EQ(kGoogleTestResults, TestResultsText(SampleRecords()));
  // Reads the fixed sample, not the writer's output, so that the same mistake in writer and reader
  // cannot cancel out.
  const std::optional<std::vector<TestRecord>> read = ReadTestResults(kGoogleTestResults);
  ASSERT_TRUE(read);
  ExpectSame(SampleRecords(), *read);
  EXPECT_EQ("vq-test-results 1\nend\t0\n", TestResultsText({}));
  // An optional that holds an empty vector is true: no records is a valid result, not a refusal.
  EXPECT_TRUE(ReadTestResults("vq-test-results 1\nend\t0\n"));
}

// Whatever a message holds comes back: the escapes and their own backslashes
// included, and bytes that are no text.
TEST(TestResults, EveryByteOfAFieldComesBack) {
  std::string every;
  // The counter is an int, as an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int unit = 0; unit < 256; ++unit) every.push_back(static_cast<char>(unit));
  // A raw tab would split a field and a raw line feed a line. The name is a backslash and the
  // letter n, which must not come back as a line feed.
  const std::vector<TestRecord> records = {
      {"a\tb", "\\n", "run", "completed", "1.5", {{true, "x\\\r\n", every}}},
      {"", "", "", "", "", {}},
  };
  const std::string text = TestResultsText(records);
  EXPECT_EQ(std::string::npos, text.substr(0, text.size() - 1).find("\n\n"));
  const std::optional<std::vector<TestRecord>> read = ReadTestResults(text);
  ASSERT_TRUE(read);
  ExpectSame(records, *read);
}

struct Refused {
  const char* name;
  std::string text;
};

class RefusedResults : public testing::TestWithParam<Refused> {};

TEST_P(RefusedResults, AreNoResults) { EXPECT_FALSE(ReadTestResults(GetParam().text)); }

const std::string kWhole = kGoogleTestResults;

// The whole sample ends with a count of 4, so TwoEnds repeats a correct end line and is refused
// for its place alone. Garbage gives its length, 10, because a plain literal would stop at its
// leading zero byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedResults,
    // clang-format off
    //              name                text
    testing::Values(
        Refused{"Empty", ""},
        Refused{"OnlyTheFirstLine", "vq-test-results 1\n"},
        Refused{"OtherVersion", "vq-test-results 2\nend\t0\n"},
        Refused{"NoFirstLine", "case\tS\tT\trun\tcompleted\t0\nend\t1\n"},
        Refused{"CutInALine", kWhole.substr(0, 60)},
        Refused{"CutBeforeTheEndLine", kWhole.substr(0, kWhole.rfind("end"))},
        Refused{"EndLineWithoutLineFeed", kWhole.substr(0, kWhole.size() - 1)},
        Refused{"EndCountsOtherCases", "vq-test-results 1\ncase\tS\tT\trun\tcompleted\t0\nend\t2\n"},
        Refused{"EndCountNotANumber", "vq-test-results 1\nend\t\n"},
        Refused{"TextAfterTheEnd", kWhole + "case\tS\tT\trun\tcompleted\t0\n"},
        Refused{"TwoEnds", kWhole + "end\t4\n"},
        Refused{"PartBeforeAnyCase", "vq-test-results 1\nfailure\ta\tb\nend\t0\n"},
        Refused{"CaseShortOfAField", "vq-test-results 1\ncase\tS\tT\trun\tcompleted\nend\t1\n"},
        Refused{"PartWithAFieldTooMany", "vq-test-results 1\ncase\tS\tT\trun\tcompleted\t0\n"
                                                         "skipped\ta\tb\tc\nend\t1\n"},
        Refused{"UnknownLine", "vq-test-results 1\nnote\tx\nend\t0\n"},
        Refused{"UnknownEscape", "vq-test-results 1\ncase\tS\tT\\x\trun\tcompleted\t0\nend\t1\n"},
        Refused{"BackslashAtTheEnd", "vq-test-results 1\ncase\tS\tT\trun\tcompleted\t0\\\nend\t1\n"},
        Refused{"Garbage", std::string("\0\xFF\x01garbage", 10)}),
    // clang-format on
    CaseName());

}  // namespace

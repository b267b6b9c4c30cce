/*
 * Turns check results into report lines, a summary and an exit code, and command lines into the
 * checker's settings, and compares each with the exact text or value expected. The report hands
 * every line to a callback given at construction, so a test can collect the lines or drop them.
 * Parsing fills a settings object and an error text that the caller owns; refused command lines
 * run as a table of cases.
 */
#include "checker/check_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CheckReport, PrintsEachCheckOnItsOwnLineAndSumsThemUp) {
  std::vector<std::string> lines;
  // The callback holds lines by reference, so the vector has to be declared before the report and
  // outlive it.
  CheckReport report([&](const std::string& line) { lines.push_back(line); });
  report.Pass("pipe appears in time", "after 42 ms");
  EXPECT_EQ(0, report.ExitCode());
  EXPECT_EQ("vqServerCheck: 1 checks, all passed", report.Summary());
  report.Fail("pipe is of message type", "a message-type pipe", "a byte-type pipe",
              "create it with PIPE_TYPE_MESSAGE");
  report.Skip("server ends when idle", "only with --expect-exit");
  EXPECT_EQ((std::vector<std::string>{"ok    pipe appears in time: after 42 ms",
                                      "FAIL  pipe is of message type: expected a message-type pipe; came: a "
                                      "byte-type pipe; to fix: create it with PIPE_TYPE_MESSAGE",
                                      "skip  server ends when idle: only with --expect-exit"}),
            lines);
  EXPECT_EQ(1, report.ExitCode());
  // A skip stays out of the count: one pass and one fail make 2 checks, and the skip shows in
  // parentheses alone.
  EXPECT_EQ("vqServerCheck: 2 checks, 1 passed, 1 failed (1 skipped)", report.Summary());
}

TEST(CheckReport, SkippedChecksAreNeitherPassedNorFailed) {
  CheckReport report([](const std::string&) {});
  report.Skip("server ends when idle", "only with --expect-exit");
  EXPECT_EQ(0, report.Checks());
  // A run of skips alone has checked nothing, so it exits with 1; the single pass that follows is
  // enough to turn that into 0.
  EXPECT_EQ(1, report.ExitCode());
  report.Pass("pipe appears in time", "after 42 ms");
  EXPECT_EQ(0, report.ExitCode());
  EXPECT_EQ("vqServerCheck: 1 checks, all passed (1 skipped)", report.Summary());
}

TEST(CheckReport, NoCheckAtAllIsNoSuccess) {
  CheckReport report([](const std::string&) {});
  EXPECT_EQ(1, report.ExitCode());
}

TEST(CheckerArguments, DefaultsAndEveryOption) {
  CheckerArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseCheckerArguments({}, parsed, error));
  EXPECT_EQ(u"", parsed.folder);
  EXPECT_FALSE(parsed.expect_exit);
  EXPECT_EQ(5000u, parsed.idle_wait_ms);
  EXPECT_EQ(10000u, parsed.reply_wait_ms);

  // 0 and 86400000 are the two ends of the accepted range, and the folder may stand between
  // options.
  ASSERT_TRUE(ParseCheckerArguments(
      {u"--expect-exit", u"--idle-wait-ms", u"0", u"C:\\Product\\bin", u"--reply-wait-ms", u"86400000"},
      parsed, error));
  EXPECT_EQ(u"C:\\Product\\bin", parsed.folder);
  EXPECT_TRUE(parsed.expect_exit);
  EXPECT_EQ(0u, parsed.idle_wait_ms);
  EXPECT_EQ(86400000u, parsed.reply_wait_ms);
  EXPECT_FALSE(parsed.help);
  // On Windows a quoted argument ending in a backslash arrives with a quote at its end, because \"
  // is read as a literal quote. The parser has to turn that quote back into the backslash.
  ASSERT_TRUE(ParseCheckerArguments({u"C:\\Product\\bin\""}, parsed, error));
  EXPECT_EQ(u"C:\\Product\\bin\\", parsed.folder);
  ASSERT_TRUE(ParseCheckerArguments({u"--help"}, parsed, error));
  EXPECT_TRUE(parsed.help);
  EXPECT_FALSE(parsed.version);
  ASSERT_TRUE(ParseCheckerArguments({u"--version"}, parsed, error));
  EXPECT_TRUE(parsed.version);
  // The same object was parsed with --help just before, so a parse must reset what an earlier one
  // set.
  EXPECT_FALSE(parsed.help);
}

struct BadCase {
  const char* name;
  std::vector<std::u16string> arguments;
  std::string error;
};

void PrintTo(const BadCase& row, std::ostream* os) { *os << row.name; }

class BadArguments : public testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, AreRefusedWithTheReason) {
  CheckerArguments parsed;
  std::string error;
  EXPECT_FALSE(ParseCheckerArguments(GetParam().arguments, parsed, error));
  EXPECT_EQ(GetParam().error, error);
}

// The number rows sit just outside the rule: 86400001 is one above the maximum, -1 one below the
// minimum, and 5s has digits but is refused as a whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    testing::Values(
        BadCase{"Unknown", {u"--fast"}, "unknown option --fast"},
        BadCase{"MissingNumber",
                {u"--idle-wait-ms"},
                "--idle-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"NotANumber",
                {u"--reply-wait-ms", u"5s"},
                "--reply-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"TooLong",
                {u"--idle-wait-ms", u"86400001"},
                "--idle-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"Negative",
                {u"--idle-wait-ms", u"-1"},
                "--idle-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"TwoFolders", {u"a", u"b"}, "only one folder can be checked at a time; b is a second one"},
        BadCase{"EmptyFolder",
                {u"--expect-exit", u""},
                "the folder is empty; name the server's folder, or give none to check this program's own"}),
    [](const testing::TestParamInfo<BadCase>& row) { return row.param.name; });

}  // namespace

#include "checker/check_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CheckReport, PrintsEachCheckOnItsOwnLineAndSumsThemUp) {
  std::vector<std::string> lines;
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
  EXPECT_EQ("vqServerCheck: 2 checks, 1 passed, 1 failed (1 skipped)", report.Summary());
}

TEST(CheckReport, SkippedChecksAreNeitherPassedNorFailed) {
  CheckReport report([](const std::string&) {});
  report.Skip("server ends when idle", "only with --expect-exit");
  EXPECT_EQ(0, report.Checks());
  EXPECT_EQ(1, report.ExitCode());
  report.Pass("pipe appears in time", "after 42 ms");
  EXPECT_EQ(0, report.ExitCode());
  EXPECT_EQ("vqServerCheck: 1 checks, all passed (1 skipped)", report.Summary());
}

TEST(CheckReport, GivesEveryCheckAsAJunitTestCase) {
  CheckReport report([](const std::string&) {});
  report.Pass("pipe appears in time", "after 42 ms");
  report.Fail("replies are <UTF-16LE>", "\"42\"", "8-bit text & a zero", "write UTF-16LE");
  report.Skip("server ends when idle", "only with --expect-exit");
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<testsuites>\n"
      "  <testsuite name=\"vqServerCheck\" tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\">\n"
      "    <testcase classname=\"vqServerCheck\" name=\"pipe appears in time\"><system-out>after 42 "
      "ms</system-out></testcase>\n"
      "    <testcase classname=\"vqServerCheck\" name=\"replies are &lt;UTF-16LE&gt;\"><failure "
      "message=\"expected &quot;42&quot;; came: 8-bit text &amp; a zero; to fix: write UTF-16LE\">expected "
      "&quot;42&quot;; came: 8-bit text &amp; a zero; to fix: write UTF-16LE</failure></testcase>\n"
      "    <testcase classname=\"vqServerCheck\" name=\"server ends when idle\"><skipped message=\"only with "
      "--expect-exit\"/></testcase>\n"
      "  </testsuite>\n"
      "</testsuites>\n",
      JunitXml(report));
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
  EXPECT_EQ(5000u, parsed.exit_wait_ms);

  ASSERT_TRUE(ParseCheckerArguments({u"--expect-exit", u"--idle-wait-ms", u"0", u"C:\\Product\\bin",
                                     u"--reply-wait-ms", u"86400000", u"--exit-wait-ms", u"250"},
                                    parsed, error));
  EXPECT_EQ(u"C:\\Product\\bin", parsed.folder);
  EXPECT_TRUE(parsed.expect_exit);
  EXPECT_EQ(0u, parsed.idle_wait_ms);
  EXPECT_EQ(86400000u, parsed.reply_wait_ms);
  EXPECT_EQ(250u, parsed.exit_wait_ms);
  ASSERT_TRUE(ParseCheckerArguments({u"--exit-wait-ms", u"0"}, parsed, error));
  EXPECT_EQ(0u, parsed.exit_wait_ms);
  EXPECT_FALSE(parsed.help);
  ASSERT_TRUE(ParseCheckerArguments({u"C:\\Product\\bin\""}, parsed, error));
  EXPECT_EQ(u"C:\\Product\\bin\\", parsed.folder);
  ASSERT_TRUE(ParseCheckerArguments({u"--junit", u"checks.xml"}, parsed, error));
  EXPECT_EQ(u"checks.xml", parsed.junit_file);
  ASSERT_TRUE(ParseCheckerArguments({u"--help"}, parsed, error));
  EXPECT_TRUE(parsed.help);
  EXPECT_FALSE(parsed.version);
  ASSERT_TRUE(ParseCheckerArguments({u"--version"}, parsed, error));
  EXPECT_TRUE(parsed.version);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArguments,
    testing::Values(
        BadCase{"Unknown", {u"--fast"}, "unknown option --fast"},
        BadCase{"MissingNumber",
                {u"--idle-wait-ms"},
                "--idle-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"NotANumber",
                {u"--reply-wait-ms", u"5s"},
                "--reply-wait-ms needs a number of milliseconds from 500 to 86400000: a shorter wait fails a "
                "correct server whose reply a busy machine delays"},
        BadCase{"NoReplyWait",
                {u"--reply-wait-ms", u"0"},
                "--reply-wait-ms needs a number of milliseconds from 500 to 86400000: a shorter wait fails a "
                "correct server whose reply a busy machine delays"},
        BadCase{"ReplyWaitTooShort",
                {u"--reply-wait-ms", u"499"},
                "--reply-wait-ms needs a number of milliseconds from 500 to 86400000: a shorter wait fails a "
                "correct server whose reply a busy machine delays"},
        BadCase{"TooLong",
                {u"--idle-wait-ms", u"86400001"},
                "--idle-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"Negative",
                {u"--idle-wait-ms", u"-1"},
                "--idle-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"ExitWaitMissing",
                {u"--exit-wait-ms"},
                "--exit-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"ExitWaitTooLong",
                {u"--exit-wait-ms", u"86400001"},
                "--exit-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"ExitWaitNotANumber",
                {u"--exit-wait-ms", u"soon"},
                "--exit-wait-ms needs a number of milliseconds from 0 to 86400000"},
        BadCase{"JunitWithoutFile", {u"--junit"}, "--junit needs the name of the file to write"},
        BadCase{"TwoFolders", {u"a", u"b"}, "only one folder can be checked at a time; b is a second one"},
        BadCase{"EmptyFolder",
                {u"--expect-exit", u""},
                "the folder is empty; name the server's folder, or give none to check this program's own"}),
    [](const testing::TestParamInfo<BadCase>& row) { return row.param.name; });

TEST(CheckerArguments, TheShortestReplyWaitIsTaken) {
  CheckerArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseCheckerArguments({u"--reply-wait-ms", u"500"}, parsed, error)) << error;
  EXPECT_EQ(500u, parsed.reply_wait_ms);
}

// A client whose path is 260 units or more cannot start a server beside it.
struct FolderCase {
  const char* name;
  std::u16string folder;
  bool refused;
};

void PrintTo(const FolderCase& row, std::ostream* os) { *os << row.name; }

class FolderLengths : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderLengths, AreRefusedWhenTheClientsPathWouldBeTooLong) {
  const std::string why = RefuseFolder(GetParam().folder);
  EXPECT_EQ(GetParam().refused, !why.empty()) << why;
  if (GetParam().refused) {
    EXPECT_NE(std::string::npos, why.find("(it ends with -10)")) << why;
  }
}

// "C:" and 'a's: with "qPipeClient.exe" (17 units), 242 units of folder
// give a client path of 259.
INSTANTIATE_TEST_SUITE_P(Cases, FolderLengths,
                         testing::Values(
                             // clang-format off
        //         name                          folder                                          refused
        FolderCase{"Short",                      u"C:\\Product\\bin",                            false},
        FolderCase{"ClientPathOf259",            u"C:\\" + std::u16string(239, u'a'),              false},
        FolderCase{"ClientPathOf260",            u"C:\\" + std::u16string(240, u'a'),              true},
        FolderCase{"TrailingSeparatorCounted",   u"C:\\" + std::u16string(239, u'a') + u"\\",     false},
        FolderCase{"FolderOf260",                u"C:\\" + std::u16string(257, u'a'),              true}),
                         // clang-format on
                         [](const testing::TestParamInfo<FolderCase>& row) { return row.param.name; });

}  // namespace

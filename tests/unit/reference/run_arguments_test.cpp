#include "reference/run/run_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::u16string>;

// Options are read up to the first argument that is not one. From there on everything belongs to
// the program, so the --help behind client.exe is passed through and does not ask for this tool's
// help.
TEST(RunArguments, ARunTakesItsOptionsAndPassesEverythingFromTheProgramOn) {
  RunArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseRunArguments({u"--explain", u"--cwd", u"C:\\dir", u"--timeout-ms", u"300", u"client.exe",
                                 u"--help", u"/SESSION_ID:X"},
                                parsed, error))
      << error;
  EXPECT_EQ(RunMode::kRun, parsed.mode);
  EXPECT_EQ((Arguments{u"client.exe", u"--help", u"/SESSION_ID:X"}), parsed.program);
  EXPECT_EQ(u"C:\\dir", parsed.directory);
  EXPECT_EQ(300u, parsed.timeout_ms);
  EXPECT_TRUE(parsed.explain);
  EXPECT_FALSE(parsed.terminator);

  // The same struct is used again on purpose: directory, time limit and explain flag must return
  // to their defaults and not keep the values of the call before.
  ASSERT_TRUE(ParseRunArguments({u"client.exe"}, parsed, error)) << error;
  EXPECT_EQ(kRunDefaultTimeoutMs, parsed.timeout_ms);
  EXPECT_EQ(u"", parsed.directory);
  EXPECT_FALSE(parsed.explain);
  // After --, a program whose name looks like an option.
  ASSERT_TRUE(ParseRunArguments({u"--", u"--help"}, parsed, error)) << error;
  EXPECT_EQ(RunMode::kRun, parsed.mode);
  EXPECT_EQ((Arguments{u"--help"}), parsed.program);
  // vqKillPID's exit code is read as its own, by the program's file name.
  ASSERT_TRUE(ParseRunArguments({u"C:\\bin\\VQKILLPID.EXE", u"/KILL_PID:8"}, parsed, error)) << error;
  // The folder, the capitals and the .exe ending must not matter when the name is recognised.
  EXPECT_TRUE(parsed.terminator);
}

TEST(RunArguments, TheQueriesAndTheHelp) {
  RunArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseRunArguments({u"--code", u"-7"}, parsed, error)) << error;
  EXPECT_EQ(RunMode::kCode, parsed.mode);
  // A negative code is stored as its unsigned 32-bit equal: 4294967296 - 7 = 4294967289.
  EXPECT_EQ(4294967289u, parsed.code);
  EXPECT_FALSE(parsed.terminator);
  ASSERT_TRUE(ParseRunArguments({u"--code", u"0xFFFFFFFF", u"--terminator"}, parsed, error)) << error;
  EXPECT_EQ(0xFFFFFFFFu, parsed.code);
  EXPECT_TRUE(parsed.terminator);
  ASSERT_TRUE(ParseRunArguments({u"--session", u"job7"}, parsed, error)) << error;
  EXPECT_EQ(RunMode::kSession, parsed.mode);
  EXPECT_EQ(u"job7", parsed.session);
  ASSERT_TRUE(ParseRunArguments({u"--version"}, parsed, error)) << error;
  EXPECT_EQ(RunMode::kVersion, parsed.mode);
  // Help wins over the other options and over a complete query, and it does so wherever it stands
  // before the program. Behind the program's name it is just one of the program's arguments.
  for (const Arguments& help :
       {Arguments{u"--help"}, Arguments{u"-h"}, Arguments{u"/?"},
        Arguments{u"--explain", u"--help", u"client.exe"}, Arguments{u"--code", u"5", u"-h"}}) {
    ASSERT_TRUE(ParseRunArguments(help, parsed, error)) << error;
    EXPECT_EQ(RunMode::kHelp, parsed.mode);
  }
}

struct BadRunCase {
  const char* name;
  Arguments arguments;
  // The whole message, compared exactly, so rewording an error means changing its row too.
  std::string error;
};

void PrintTo(const BadRunCase& row, std::ostream* os) { *os << row.name; }

class BadRunArguments : public testing::TestWithParam<BadRunCase> {};

TEST_P(BadRunArguments, AreRefusedWithTheReason) {
  RunArguments parsed;
  std::string error;
  EXPECT_FALSE(ParseRunArguments(GetParam().arguments, parsed, error));
  EXPECT_EQ(GetParam().error, error);
}

// The three examples in the message are one and the same code, written as signed, unsigned and
// hexadecimal.
const char kCodeNeeded[] = "--code needs an exit code: -7, 4294967289 or 0xFFFFFFF9";
const char kTimeoutNeeded[] = "--timeout-ms needs a whole number of milliseconds above 0";
const char kSeparateForms[] = "--code, --session, --version and a program to run are separate forms";

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRunArguments,
    testing::Values(
        BadRunCase{"Nothing", {}, "no program to run"},
        BadRunCase{"OptionsWithoutAProgram", {u"--explain"}, "no program to run"},
        BadRunCase{"CodeWithoutItsNumber", {u"--code"}, kCodeNeeded},
        BadRunCase{"CodeNotANumber", {u"--code", u"12x"}, kCodeNeeded},
        BadRunCase{"CodeTooHigh", {u"--code", u"4294967296"}, kCodeNeeded},
        BadRunCase{"CodeTooLow", {u"--code", u"-2147483649"}, kCodeNeeded},
        BadRunCase{"CodeHexWithoutDigits", {u"--code", u"0x"}, kCodeNeeded},
        BadRunCase{"SessionWithoutItsValue", {u"--session"}, "--session needs a session value"},
        BadRunCase{"CwdWithoutItsFolder", {u"--cwd"}, "--cwd needs a folder"},
        BadRunCase{"TimeoutZero", {u"--timeout-ms", u"0", u"x.exe"}, kTimeoutNeeded},
        BadRunCase{"TimeoutInfinite", {u"--timeout-ms", u"4294967295", u"x.exe"}, kTimeoutNeeded},
        BadRunCase{"UnknownOption", {u"--wait", u"x.exe"}, "unknown option --wait"},
        BadRunCase{"CodeAndSession", {u"--code", u"5", u"--session", u"S"}, kSeparateForms},
        BadRunCase{"VersionAndProgram", {u"--version", u"x.exe"}, kSeparateForms},
        BadRunCase{"CodeAndRunOption", {u"--explain", u"--code", u"5"}, kSeparateForms},
        BadRunCase{"TerminatorWithoutCode", {u"--terminator", u"x.exe"}, "--terminator belongs to --code"}),
    [](const testing::TestParamInfo<BadRunCase>& row) { return row.param.name; });

TEST(RunArguments, TheUsageIsTheFirstPartOfTheHelpAndNamesEveryExitCode) {
  const std::string help = RunHelp();
  // Position 0 means that the help begins with the usage text, word for word.
  EXPECT_EQ(0u, help.find(RunUsage()));
  for (const int code : {kRunDone, kRunNoServer, kRunServerNotOpened, kRunServerUnconfirmed, kRunTimedOut,
                         kRunBadUsage, kRunCannotStart, kRunNotFound}) {
    // The blank behind the number keeps a code from being found as the start of a longer one, such
    // as 1 in 10. A new exit code has to be added to this list by hand.
    EXPECT_NE(std::string::npos, help.find(std::to_string(code) + " ")) << code;
  }
}

TEST(RunArguments, ReadsExitCodesInEachForm) {
  const struct {
    const char16_t* text;
    uint32_t code;
  } kCodes[] = {{u"0", 0},
                {u"-1", 0xFFFFFFFFu},
                {u"-2147483648", 0x80000000u},
                {u"4294967295", 0xFFFFFFFFu},
                {u"0xc0000005", 0xC0000005u},
                {u"0XFFFFFFF9", 0xFFFFFFF9u}};
  for (const auto& row : kCodes) {
    // No row expects 1, so a call that returns true without writing its result is noticed, even in
    // the row for 0.
    uint32_t code = 1;
    EXPECT_TRUE(ReadExitCode(row.text, code)) << testing::PrintToString(std::u16string(row.text));
    EXPECT_EQ(row.code, code);
  }
  // No plus sign, no blank on either side and no minus before a hexadecimal number are accepted.
  // 0x1FFFFFFFF needs 33 bits and must be refused, not cut down to 0xFFFFFFFF.
  for (const char16_t* bad : {u"", u"-", u"+5", u" 5", u"0x1FFFFFFFF", u"-0x5", u"5 "}) {
    uint32_t code = 0;
    EXPECT_FALSE(ReadExitCode(bad, code)) << testing::PrintToString(std::u16string(bad));
  }
}

}  // namespace

/*
 * Checks how OptionTokensOf cuts a program name off the front of a command line and returns the
 * rest unchanged. Each row pairs a command line with the tokens that must remain, and one
 * parameterized test compares them.
 */
#include "server_kit/own_command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.h"

using vq::OptionTokensOf;

namespace {

struct CommandLineCase {
  const char* name;
  std::u16string command_line;
  std::u16string tokens;
};

// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const CommandLineCase& row, std::ostream* os) { *os << row.name; }

class OwnCommandLine : public testing::TestWithParam<CommandLineCase> {};

TEST_P(OwnCommandLine, KeepsTheTokensAndSkipsAProgramNameBeforeThem) {
  EXPECT_EQ(GetParam().tokens, std::u16string(OptionTokensOf(GetParam().command_line)));
}

// An opening quote alone marks no program name: a leading "/SESSION_ID:S1" is kept. A quoted name
// ends at its closing quote, or takes the whole line if none follows; a bare name ends at the
// first blank.
INSTANTIATE_TEST_SUITE_P(
    Forms, OwnCommandLine,
    testing::Values(
        CommandLineCase{"AsTheClientStartsIt", u"\"/SESSION_ID:S1\"\"/COMMAND:NO_OP\"",
                        u"\"/SESSION_ID:S1\"\"/COMMAND:NO_OP\""},
        CommandLineCase{"Empty", u"", u""},
        CommandLineCase{"QuotedProgramName", u"\"C:\\Program Files\\P\\vqPipeServer.exe\" \"/SESSION_ID:S1\"",
                        u"\"/SESSION_ID:S1\""},
        CommandLineCase{"QuotedProgramNameDirectlyBeforeTheTokens",
                        u"\"C:\\P\\vqPipeServer.exe\"\"/SESSION_ID:S1\"", u"\"/SESSION_ID:S1\""},
        CommandLineCase{"BareProgramNameAndBlanks", u"vqPipeServer.exe \t \"/SESSION_ID:S1\"",
                        u"\"/SESSION_ID:S1\""},
        CommandLineCase{"ProgramNameAlone", u"vqPipeServer.exe", u""},
        CommandLineCase{"UnclosedQuoteOfTheName", u"\"C:\\P\\vqPipeServer.exe", u""},
        // Whatever follows the name is read as strictly as ever.
        CommandLineCase{"UnquotedTokenAfterTheName", u"vqPipeServer.exe /SESSION_ID:S1", u"/SESSION_ID:S1"}),
    CaseName());

}  // namespace

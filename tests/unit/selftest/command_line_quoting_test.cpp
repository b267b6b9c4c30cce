#include "selftest/command_line_quoting.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "case_name.h"

namespace {

// How the C run-time (and CommandLineToArgvW) splits the arguments after
// the program's name, written out from its documented rules: blanks and
// tabs separate arguments outside quotes; 2n backslashes and a quote give n
// backslashes and open or close the quotes; 2n+1 and a quote give n and a
// quote; other backslashes stand for themselves.
std::vector<std::string> SplitLikeTheRunTime(const std::string& line) {
  std::size_t at = 0;
  // The program's name: up to the closing quote, without escapes.
  if (line[at] == '"') {
    at = line.find('"', 1) + 1;
  } else {
    at = line.find_first_of(" \t");
  }
  std::vector<std::string> arguments;
  while (true) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) return arguments;
    std::string argument;
    bool quoted = false;
    while (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t'))) {
      std::size_t backslashes = 0;
      while (at < line.size() && line[at] == '\\') {
        ++backslashes;
        ++at;
      }
      if (at < line.size() && line[at] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
        } else {
          quoted = !quoted;
        }
        ++at;
      } else {
        argument.append(backslashes, '\\');
        if (at < line.size() && (quoted || (line[at] != ' ' && line[at] != '\t')))
          argument.push_back(line[at++]);
      }
    }
    arguments.push_back(argument);
  }
}

struct Quoting {
  const char* name;
  std::string argument;
  std::string quoted;
};

class Arguments : public testing::TestWithParam<Quoting> {};

TEST_P(Arguments, AreQuotedOnlyWhereNeededAndReadBackWhole) {
  EXPECT_EQ(GetParam().quoted, QuoteArgument(GetParam().argument));
  const std::vector<std::string> read_back =
      SplitLikeTheRunTime(CommandLine("C:\\Program Files\\x\\t.exe", {"first", GetParam().argument, "last"}));
  EXPECT_EQ((std::vector<std::string>{"first", GetParam().argument, "last"}), read_back);
}

INSTANTIATE_TEST_SUITE_P(Cases, Arguments,
                         testing::Values(Quoting{"Plain", "--gtest_brief=1", "--gtest_brief=1"},
                                         Quoting{"Empty", "", "\"\""},
                                         Quoting{"PathWithBlank", "--gtest_output=xml:C:\\Users\\A B\\r.xml",
                                                 "\"--gtest_output=xml:C:\\Users\\A B\\r.xml\""},
                                         Quoting{"Tab", "a\tb", "\"a\tb\""},
                                         Quoting{"BackslashesWithoutQuoteStayPlain", "C:\\x\\", "C:\\x\\"},
                                         Quoting{"TrailingBackslashInQuotes", "C:\\A B\\", "\"C:\\A B\\\\\""},
                                         Quoting{"Quote", "say \"hi\"", "\"say \\\"hi\\\"\""},
                                         Quoting{"BackslashesBeforeQuote", "a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
                                         Quoting{"OnlyAQuote", "\"", "\"\\\"\""}),
                         CaseName());

TEST(CommandLine, QuotesTheProgramAlwaysAndSeparatesByOneBlank) {
  EXPECT_EQ("\"C:\\b\\t.exe\"", CommandLine("C:\\b\\t.exe", {}));
  EXPECT_EQ("\"C:\\b\\t.exe\" a \"\" \"b c\"", CommandLine("C:\\b\\t.exe", {"a", "", "b c"}));
}

}  // namespace

/*
 * Runs ParseCommandLine on four kinds of source and compares the tokens that the store holds
 * afterwards. A row gives a function that returns the text, or a null function pointer. The store
 * gets a stale token before the call, so the rows that expect no tokens also prove that the old
 * content was cleared, not just that nothing was added.
 */
#include "options/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"

namespace {

using Tokens = std::vector<std::u16string>;

const char16_t* NoCommandLine() { return nullptr; }
const char16_t* EmptyCommandLine() { return u""; }
// Quotes around the program path and a value, with two blanks between the options: the quotes must
// go and the second blank must not give an empty token.
const char16_t* ClientCommandLine() {
  return u"\"C:\\vq\\vqPipeClient.exe\" /session_id:Abc  /COMMAND:\"NO_OP\"";
}

struct SourceCase {
  const char* name;
  CommandLineSource source;
  Tokens tokens;  // what the store holds afterwards
};

void PrintTo(const SourceCase& row, std::ostream* os) { *os << row.name; }

class ParseCommandLineTest : public testing::TestWithParam<SourceCase> {};

// Whatever the store held before is gone; the source's text, if any, is split.
TEST_P(ParseCommandLineTest, ReplacesTheStoreWithWhatTheSourceGives) {
  OptionStore store;
  store.Append(u"/STALE:1");
  ParseCommandLine(store, GetParam().source);
  EXPECT_EQ(GetParam().tokens, store.Tokens());
}

INSTANTIATE_TEST_SUITE_P(Sources, ParseCommandLineTest,
                         testing::Values(SourceCase{"SplitsWhatTheSourceGives",
                                                    &ClientCommandLine,
                                                    {u"C:\\vq\\vqPipeClient.exe", u"/session_id:Abc",
                                                     u"/COMMAND:NO_OP"}},
                                         SourceCase{"NoTextLeavesTheStoreEmpty", &NoCommandLine, {}},
                                         SourceCase{"EmptyTextLeavesTheStoreEmpty", &EmptyCommandLine, {}},
                                         SourceCase{"NoSourceLeavesTheStoreEmpty", nullptr, {}}),
                         CaseName());

}  // namespace

/*
 * Pins the rules by which SplitCommandLine cuts a text into tokens and puts them in an
 * OptionStore. The table rows each start with a new store and compare all its tokens in order. Two
 * further tests split twice into the same store, to show that neither old tokens nor an open quote
 * carry over into the next split.
 */
#include "options/command_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::u16string>;

struct SplitCase {
  const char* name;
  std::u16string text;
  Tokens tokens;
};

// googletest finds this by argument-dependent lookup and prints a failing row by its name instead
// of dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SplitCase& split_case) { return out << split_case.name; }

class SplitCommandLineTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, GivesTheTokens) {
  OptionStore store;
  SplitCommandLine(store, GetParam().text);
  EXPECT_EQ(GetParam().tokens, store.Tokens());
}

const SplitCase kSplitCases[] = {
    {"QuotedProgramPathStaysFirst",
     u"\"C:\\Program Files\\Tools\\vqKillPID.exe\" /KILL_PID:12",
     {u"C:\\Program Files\\Tools\\vqKillPID.exe", u"/KILL_PID:12"}},
    {"BlanksAndTabsAnywhereGiveNoEmptyToken",
     u" \t  /A:1 \t\t /B:2\t\t  /C:3  \t ",
     {u"/A:1", u"/B:2", u"/C:3"}},
    {"OnlyBlanksAndTabs", u" \t \t ", {}},
    {"QuotedValueJoinsItsKeyword", u"/OUT_FILE:\"C:\\out dir\\a.txt\"", {u"/OUT_FILE:C:\\out dir\\a.txt"}},
    {"QuotedWholeOption", u"\"/OUT_FILE:C:\\out dir\\a.txt\"", {u"/OUT_FILE:C:\\out dir\\a.txt"}},
    {"ClosingQuoteSplits", u"/COMMAND:\"EXE\"CUTE", {u"/COMMAND:EXE", u"CUTE"}},
    {"AdjacentQuotedPiecesAreTwoTokens", u"\"a\"\"b\"", {u"a", u"b"}},
    {"TwoQuotesAloneGiveNoToken", u"\"\"", {}},
    {"EmptyQuotesAfterKeywordKeepTheKeyword", u"/IN_FILE:\"\"", {u"/IN_FILE:"}},
    {"QuotedBlankIsAToken", u"\" \"", {u" "}},
    {"QuotedTabIsKept", u"\"a\tb\"", {u"a\tb"}},
    {"ShareBackslashesCollapse", u"/IN_FILE:\\\\server\\share\\a.xml", {u"/IN_FILE:\\server\\share\\a.xml"}},
    {"FourBackslashesBecomeOne", u"/VIEW_DIR:C:\\\\\\\\x", {u"/VIEW_DIR:C:\\x"}},
    {"BackslashRunsCollapseInsideQuotes", u"\"a\\\\\\b c\"", {u"a\\b c"}},
    {"BackslashRunAtTheEnd", u"a\\\\", {u"a\\"}},
    {"BackslashesAloneAreAToken", u"\\\\\\ \\", {u"\\", u"\\"}},
    {"BackslashEscapesNoQuote", u"/COMMAND:a\\\"b c\"", {u"/COMMAND:a\\b c"}},
    {"BackslashBeforeClosingQuote", u"\"a\\\" b\"", {u"a\\", u"b"}},
    {"UnterminatedQuoteRunsToTheEnd", u"/IN_FILE:\"C:\\a b", {u"/IN_FILE:C:\\a b"}},
    {"UnterminatedQuoteKeepsTrailingBlanks", u"x \"a b  ", {u"x", u"a b  "}},
    {"OpeningQuoteContinuesTheToken", u"ab\"cd ef\"gh", {u"abcd ef", u"gh"}},
    {"CaseIsKept", u"/session_id:Abc", {u"/session_id:Abc"}},
    {"OtherWhiteSpaceSeparatesNothing", u"a\nb\rc\vd\fe\u00a0f\u3000g", {u"a\nb\rc\vd\fe\u00a0f\u3000g"}},
    {"UnitsAboveAsciiAreKept",
     u"/IN_FILE:\u00e4\u20ac\xd83d\xde00.xml",
     {u"/IN_FILE:\u00e4\u20ac\xd83d\xde00.xml"}},
    {"EmptyText", u"", {}},
    {"TextEndsAtItsFirstZero", std::u16string(u"ab c\0d e", 8), {u"ab", u"c"}},
};

// The row names become part of the test names, so they must be unique and hold nothing but ASCII
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SplitCommandLineTest, testing::ValuesIn(kSplitCases),
                         [](const testing::TestParamInfo<SplitCase>& case_info) {
                           return case_info.param.name;
                         });

TEST(SplitCommandLine, EmptiesTheStoreFirst) {
  OptionStore store;
  store.Append(u"/OLD:1");
  SplitCommandLine(store, u"/NEW:2");
  EXPECT_EQ(Tokens{u"/NEW:2"}, store.Tokens());
  SplitCommandLine(store, u"  ");
  EXPECT_TRUE(store.IsEmpty());
}

// The first text ends inside an open quote. If that state outlived the call, the second split
// would keep its blank and give the single token "a b".
TEST(SplitCommandLine, QuotingStartsOffForEverySplit) {
  OptionStore store;
  SplitCommandLine(store, u"\"open");
  SplitCommandLine(store, u"a b");
  EXPECT_EQ((Tokens{u"a", u"b"}), store.Tokens());
}

}  // namespace

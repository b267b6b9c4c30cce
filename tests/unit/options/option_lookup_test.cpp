#include "options/option_lookup.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.h"
#include "options/command_line.h"
#include "protocol/keywords.h"
#include "protocol/session.h"

using vq::kCommandKeyword;
using vq::kInFileKeyword;
using vq::kKillPidKeyword;
using vq::kKillPidTimeoutKeyword;
using vq::kOutFileKeyword;
using vq::kSessionIdKeyword;
using vq::kViewDirKeyword;

namespace {

// Each call builds a new store, so no tokens carry over between cases.
OptionStore StoreOf(std::u16string_view command_line) {
  OptionStore store;
  SplitCommandLine(store, command_line);
  return store;
}

TEST(UpperCaseAscii, FoldsOnlyAToZ) {
  EXPECT_EQ(u"/IN_FILE:\u00e4.XML", UpperCaseAscii(u"/in_File:\u00e4.xml"));
  // The characters next to the letter ranges, @ and [ around A to Z, ` and { around a to z, must
  // stay. So must letters outside ASCII, such as the full-width a at the end.
  EXPECT_EQ(u"@AZ[`AZ{\u00ff\u0101\u00e9\uff41", UpperCaseAscii(u"@AZ[`az{\u00ff\u0101\u00e9\uff41"));
  EXPECT_EQ(u"", UpperCaseAscii(u""));
}

// When found is false, token and value are empty, the state the result string must then have.
struct LookupCase {
  const char* name;
  std::u16string command_line;
  const char16_t* keyword;
  bool found;
  std::u16string token;
  std::u16string value;
};

std::ostream& operator<<(std::ostream& out, const LookupCase& lookup_case) { return out << lookup_case.name; }

class OptionLookupTest : public testing::TestWithParam<LookupCase> {};

TEST_P(OptionLookupTest, FindOptionTokenGivesTheWholeTokenUpperCased) {
  const OptionStore store = StoreOf(GetParam().command_line);
  // Old content shows whether a failed lookup really clears the string.
  std::u16string result = u"previous";
  EXPECT_EQ(GetParam().found, FindOptionToken(store, result, GetParam().keyword));
  EXPECT_EQ(GetParam().token, result);
}

TEST_P(OptionLookupTest, GetOptionValueGivesWhatFollowsTheKeyword) {
  const OptionStore store = StoreOf(GetParam().command_line);
  std::u16string result = u"previous";
  // Found with an empty value differs from not found: /SESSION_ID: gives true and an empty string,
  // as the keyword itself is there.
  EXPECT_EQ(GetParam().found, GetOptionValue(store, result, GetParam().keyword));
  EXPECT_EQ(GetParam().value, result);
}

// A keyword has to match from the start of a token, colon included. The colon keeps /KILL_PID:
// from matching /KILL_PID_TIMEOUT:5. The program path is a token like the others and comes first,
// so it wins over a later option. Upper-casing covers the value too: c:\Temp\a.txt comes back as
// C:\TEMP\A.TXT, its own case lost. An empty or null keyword matches nothing, although every token
// begins with an empty string.
const LookupCase kLookupCases[] = {
    {"LowerCaseOptionIsFound", u"p.exe /session_id:abc", kSessionIdKeyword, true, u"/SESSION_ID:ABC", u"ABC"},
    {"WholeTokenIsUpperCased", u"p.exe /out_file:c:\\Temp\\a.txt", kOutFileKeyword, true,
     u"/OUT_FILE:C:\\TEMP\\A.TXT", u"C:\\TEMP\\A.TXT"},
    {"OnlyAToZAreFolded", u"p.exe /IN_FILE:\u00e4.xml", kInFileKeyword, true, u"/IN_FILE:\u00e4.XML",
     u"\u00e4.XML"},
    {"FirstOccurrenceWins", u"p.exe /COMMAND:EXIT /COMMAND:NO_OP", kCommandKeyword, true, u"/COMMAND:EXIT",
     u"EXIT"},
    {"KeywordWithoutColonIsNotFound", u"p.exe /SESSION_ID", kSessionIdKeyword, false, u"", u""},
    {"EmptyValueIsFound", u"p.exe /SESSION_ID:", kSessionIdKeyword, true, u"/SESSION_ID:", u""},
    {"KeywordMustBeginTheToken", u"p.exe x/KILL_PID:5", kKillPidKeyword, false, u"", u""},
    {"ProgramPathIsSearchedFirst", u"/COMMAND:FIRST.exe /COMMAND:EXIT", kCommandKeyword, true,
     u"/COMMAND:FIRST.EXE", u"FIRST.EXE"},
    {"QuotedValueKeepsItsBlanks", u"p.exe /out_file:\"c:\\a b\\c.txt\"", kOutFileKeyword, true,
     u"/OUT_FILE:C:\\A B\\C.TXT", u"C:\\A B\\C.TXT"},
    {"KeywordIsNotTheStartOfALongerOne", u"p.exe /KILL_PID_TIMEOUT:5", kKillPidKeyword, false, u"", u""},
    {"LongerKeywordIsNotFoundInAShorterOne", u"p.exe /KILL_PID:5", kKillPidTimeoutKeyword, false, u"", u""},
    {"LongerKeywordSkipsTheShorterOption", u"p.exe /KILL_PID:5 /kill_pid_timeout:7", kKillPidTimeoutKeyword,
     true, u"/KILL_PID_TIMEOUT:7", u"7"},
    {"AbsentOption", u"p.exe /COMMAND:EXIT", kInFileKeyword, false, u"", u""},
    {"EmptyStore", u"", kSessionIdKeyword, false, u"", u""},
    {"EmptyKeywordMatchesNothing", u"p.exe /A:1", u"", false, u"", u""},
    {"NullKeywordMatchesNothing", u"p.exe /A:1", nullptr, false, u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Cases, OptionLookupTest, testing::ValuesIn(kLookupCases), CaseName());

struct IntCase {
  const char* name;
  std::u16string command_line;
  int32_t value;
};

std::ostream& operator<<(std::ostream& out, const IntCase& int_case) { return out << int_case.name; }

class GetOptionIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(GetOptionIntTest, ReadsTheKillPid) {
  // Zero stands for an absent option, an empty value and an invalid number alike, so the caller
  // cannot tell these from /KILL_PID:0.
  EXPECT_EQ(GetParam().value, GetOptionInt(StoreOf(GetParam().command_line), kKillPidKeyword));
}

// How the lookup is wired to the conversion; the conversion's own rows (signs,
// zeros, letters, bounds) are those of TextToLong in decimal_text_test.cpp.
const IntCase kIntCases[] = {
    {"Plain", u"k.exe /KILL_PID:123", 123},
    {"ValueIsConvertedWhole", u"k.exe /KILL_PID:12x", 0},
    {"EmptyValue", u"k.exe /KILL_PID:", 0},
    {"Absent", u"k.exe /KILL_PID_TIMEOUT:9", 0},
    {"QuotedLeadingBlank", u"k.exe /KILL_PID:\" 42\"", 42},
    {"QuotedTrailingBlank", u"k.exe /KILL_PID:\"42 \"", 0},
    {"FirstInvalidOccurrenceWins", u"k.exe /KILL_PID:abc /KILL_PID:12", 0},
    {"LowerCaseKeyword", u"k.exe /kill_pid:77", 77},
    {"OtherOptionsAround", u"k.exe /KILL_PID_TIMEOUT:3 /KILL_PID:4 /X:5", 4},
};

INSTANTIATE_TEST_SUITE_P(Cases, GetOptionIntTest, testing::ValuesIn(kIntCases), CaseName());

TEST(GetOptionInt, EmptyOrNullKeywordGivesZero) {
  // The first token is a number on purpose: if an empty keyword matched every token, the result
  // would be 5 instead of 0.
  const OptionStore store = StoreOf(u"5 /A:6");
  EXPECT_EQ(0, GetOptionInt(store, u""));
  EXPECT_EQ(0, GetOptionInt(store, nullptr));
}

// One store, parsed as a program's entry parses its command line, answers
// every kind of lookup.
class ParsedStoreLookupTest : public testing::Test {
 protected:
  // Const, so the lookups must work without changing the store. The quoted program path is the
  // first token, and the options mix lower and upper case.
  const OptionStore store_ =
      StoreOf(u"\"C:\\vq\\vqKillPID.exe\" /session_id:s1 /kill_pid:42 /KILL_PID_TIMEOUT:-3");
};

TEST_F(ParsedStoreLookupTest, ReadTheParsedStore) {
  // One string serves all the text lookups, each of which replaces what the one before left.
  std::u16string text;
  EXPECT_TRUE(FindOptionToken(store_, text, kSessionIdKeyword));
  EXPECT_EQ(u"/SESSION_ID:S1", text);
  EXPECT_TRUE(GetOptionValue(store_, text, kKillPidKeyword));
  EXPECT_EQ(u"42", text);
  // Gives the same value as a lookup with the session keyword would: the part after the colon,
  // upper-cased.
  EXPECT_TRUE(GetSessionId(store_, text));
  EXPECT_EQ(u"S1", text);
  EXPECT_EQ(42, GetOptionInt(store_, kKillPidKeyword));
  // The minus sign is read as part of the number.
  EXPECT_EQ(-3, GetOptionInt(store_, kKillPidTimeoutKeyword));
}

TEST_F(ParsedStoreLookupTest, AbsentInTheParsedStore) {
  std::u16string text = u"previous";
  EXPECT_FALSE(FindOptionToken(store_, text, kCommandKeyword));
  EXPECT_EQ(u"", text);
  // Filled again, because the lookup before has already emptied it.
  text = u"previous";
  EXPECT_FALSE(GetOptionValue(store_, text, kInFileKeyword));
  EXPECT_EQ(u"", text);
  EXPECT_EQ(0, GetOptionInt(store_, kViewDirKeyword));
}

TEST(EmptyStoreLookup, FindsNothing) {
  // Never filled by SplitCommandLine, so it has not even a program path to search.
  const OptionStore empty;
  std::u16string text = u"previous";
  EXPECT_FALSE(GetSessionId(empty, text));
  EXPECT_EQ(u"", text);
  EXPECT_EQ(0, GetOptionInt(empty, kKillPidKeyword));
}

}  // namespace

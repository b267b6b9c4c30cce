/*
 * Checks how a system error code becomes text: the system's message with its ends trimmed, then
 * the code in parentheses, or "LastError" when there is no message. A fake message source stands
 * in for the system. The same cases run through LastErrorText, which returns an owned block, and
 * LastErrorSuffix, which writes to a caller's string. The allocation tests install a global
 * predicate that sees the requested sizes or makes the allocation fail.
 */
#include "errors/last_error_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fake_system_messages.h"

namespace {

const std::u16string kLongMessage(5000, u'x');

// Must stay below kLongMessage, which it copies during static initialization. Codes missing from
// this list have no message, which differs from code 6, whose message is empty.
const FakeSystemMessages kMessages({
    {2, u"File not found.\r\n"},
    {3, u"\r\n \tFirst line.\r\nSecond line.\t \r\n"},
    {4, u" \r\n\t \n"},
    {6, u""},
    {8, u"\vNo trim\f\u00a0"},
    {9, kLongMessage + u"\r\n\r\n\r\n"},
    {0x80000000u, u"Top bit.\r\n"},
    {0x80070005u, u"Access denied.\r\n"},
});

struct TextCase {
  uint32_t code;
  std::u16string text;
};

std::ostream& operator<<(std::ostream& out, const TextCase& text_case) { return out << text_case.code; }

std::string NameOfCase(const TextCase& text_case) {
  char name[16];
  // "Code", eight hex digits and the terminator take 13 of the 16 chars. Code 2 becomes
  // Code00000002.
  std::snprintf(name, sizeof name, "Code%08X", static_cast<unsigned>(text_case.code));
  return name;
}

class LastErrorTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(LastErrorTextTest, GivesTheTrimmedMessageAndTheCode) {
  const TextBlock block = LastErrorText(GetParam().code, kMessages);
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(GetParam().text, block.get());
}

TEST_P(LastErrorTextTest, SuffixPutsOneBlankInFront) {
  std::u16string text = u"previous";
  LastErrorSuffix(GetParam().code, text, kMessages);
  // The old content is replaced, not extended. For code 4 the result has two blanks, one from the
  // suffix and one from the text " (4)".
  EXPECT_EQ(u" " + GetParam().text, text);
}

// The code is printed as a signed number: 0x80070005 is 2147942405, less 4294967296 gives
// -2147024891.
INSTANTIATE_TEST_SUITE_P(Cases, LastErrorTextTest,
                         testing::Values(TextCase{2, u"File not found. (2)"},
                                         // Inner line breaks stay; only the ends are trimmed.
                                         TextCase{3, u"First line.\r\nSecond line. (3)"},
                                         // Nothing left of the message: the code alone.
                                         TextCase{4, u" (4)"}, TextCase{6, u" (6)"},
                                         // Only carriage return, line feed, blank and tab are trimmed.
                                         TextCase{8, u"\vNo trim\f\u00a0 (8)"},
                                         TextCase{9, kLongMessage + u" (9)"},
                                         TextCase{0x80000000u, u"Top bit. (-2147483648)"},
                                         TextCase{0x80070005u, u"Access denied. (-2147024891)"},
                                         // No message from the system.
                                         TextCase{0, u"LastError (0)"}, TextCase{317, u"LastError (317)"},
                                         TextCase{0x20000001u, u"LastError (536870913)"},
                                         TextCase{0x7FFFFFFFu, u"LastError (2147483647)"},
                                         TextCase{0x80000001u, u"LastError (-2147483647)"},
                                         TextCase{0xFFFFFFFFu, u"LastError (-1)"}),
                         CaseName());

// The predicate of AllocateText is a plain function, so what it sees is kept here.
std::vector<std::size_t> requested_sizes;

bool RecordSize(std::size_t units) {
  requested_sizes.push_back(units);
  // False lets the allocation go ahead; true would make it fail.
  return false;
}

bool FailEveryAllocation(std::size_t) { return true; }

class LastErrorAllocationTest : public testing::Test {
 protected:
  void SetUp() override { requested_sizes.clear(); }
  // The predicate outlives the test, so it is removed here, or allocations in later tests would go
  // on failing.
  void TearDown() override { SetAllocationFailurePredicate(nullptr); }
};

TEST_F(LastErrorAllocationTest, BlockHasRoomForTheUntrimmedMessageAndAHundredAndOne) {
  SetAllocationFailurePredicate(&RecordSize);
  LastErrorText(2, kMessages);    // 17 units with its line break
  LastErrorText(4, kMessages);    // 6 units, all trimmed
  LastErrorText(317, kMessages);  // no message
  // Message length plus 101: 17 + 101, 6 + 101 and 0 + 101. The size is fixed before trimming, and
  // each call asks for one block.
  EXPECT_EQ((std::vector<std::size_t>{118, 107, 101}), requested_sizes);
}

TEST_F(LastErrorAllocationTest, NoBlockGivesNull) {
  SetAllocationFailurePredicate(&FailEveryAllocation);
  EXPECT_EQ(nullptr, LastErrorText(2, kMessages));
  // The "LastError" text needs a block as well, so it is no fallback when memory runs out.
  EXPECT_EQ(nullptr, LastErrorText(317, kMessages));
}

TEST_F(LastErrorAllocationTest, NoBlockLeavesTheSuffixASingleBlank) {
  SetAllocationFailurePredicate(&FailEveryAllocation);
  std::u16string text = u"previous";
  LastErrorSuffix(2, text, kMessages);
  EXPECT_EQ(u" ", text);
  // Reset so that the second call, too, has to replace old content.
  text = u"previous";
  LastErrorSuffix(317, text, kMessages);
  EXPECT_EQ(u" ", text);
}

}  // namespace

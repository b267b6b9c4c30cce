/*
 * Checks what WriteLog hands to a log sink and what it returns. The text is composed first, from
 * the message and an optional prefix, and goes to the sink only if it is complete and not empty.
 * The result says whether there was a text to hand on, not whether the sink accepted it. The later
 * tests cover a missing sink, failed allocations and a sink that calls WriteLog again.
 */
#include "errors/write_log.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "case_name.h"

namespace {

struct ComposeCase {
  const char* name;
  const char16_t* message;
  const char16_t* prefix;
  bool handed_on;
  std::u16string text;  // what reaches the sink when handed on
};

void PrintTo(const ComposeCase& c, std::ostream* os) { *os << c.name; }

class WriteLogComposeTest : public ::testing::TestWithParam<ComposeCase> {
 protected:
  // Built anew for each case, so it holds only what that case logged.
  LogCapture log_;
};

TEST_P(WriteLogComposeTest, HandsOnTheComposedText) {
  const ComposeCase& c = GetParam();
  EXPECT_EQ(c.handed_on, WriteLog(&log_.sink(), c.message, c.prefix));
  if (c.handed_on) {
    EXPECT_EQ((std::vector<std::u16string>{c.text}), log_.texts());
  } else {
    EXPECT_TRUE(log_.texts().empty());
  }
}

// A prefix that is not empty puts the message in quotes after a colon and a blank. Null counts as
// empty in both places. With a prefix even an empty message leaves text to hand on, X: "", while
// without one nothing is left and the result is false.
const ComposeCase kComposeCases[] = {
    {"MessageAlone", u"abc", nullptr, true, u"abc"},
    {"EmptyPrefix", u"abc", u"", true, u"abc"},
    {"Prefixed", u"abc", u"X", true, u"X: \"abc\""},
    {"EmptyMessagePrefixed", u"", u"X", true, u"X: \"\""},
    {"NullMessagePrefixed", nullptr, u"X", true, u"X: \"\""},
    {"NothingEscaped", u"a \"quoted\" text", u"Client", true, u"Client: \"a \"quoted\" text\""},
    {"Empty", u"", nullptr, false, u""},
    {"BothNull", nullptr, nullptr, false, u""},
    {"NullMessageEmptyPrefix", nullptr, u"", false, u""},
};

INSTANTIATE_TEST_SUITE_P(Cases, WriteLogComposeTest, ::testing::ValuesIn(kComposeCases), CaseName());

TEST(WriteLog, PrefixedTextHasEightUnitsForAThreeUnitMessage) {
  LogCapture log;
  WriteLog(&log.sink(), u"abc", u"X");
  ASSERT_EQ(1u, log.texts().size());
  // X, colon, blank and opening quote are 4 units, abc is 3, the closing quote 1.
  EXPECT_EQ(8u, log.texts()[0].size());
}

TEST(WriteLog, RefusalOfTheSinkDoesNotReachTheCaller) {
  LogCapture log;
  // The sink still records the text, but answers that it failed.
  log.sink().answer = false;
  EXPECT_TRUE(WriteLog(&log.sink(), u"abc", nullptr));
  EXPECT_EQ((std::vector<std::u16string>{u"abc"}), log.texts());
}

TEST(WriteLog, WithoutASinkTheTextIsDroppedButCountsAsHandedOn) {
  EXPECT_TRUE(WriteLog(nullptr, u"abc", nullptr));
  // The empty text is turned away with or without a sink.
  EXPECT_FALSE(WriteLog(nullptr, u"", nullptr));
}

TEST(WriteLog, TextThatCannotBeComposedIsDropped) {
  LogCapture log;
  AllocationWatch allocations;
  allocations.FailAll();
  EXPECT_FALSE(WriteLog(&log.sink(), u"abc", u"X"));
  // Even a message without a prefix needs memory of its own; it is not passed straight through.
  EXPECT_FALSE(WriteLog(&log.sink(), u"abc", nullptr));
  EXPECT_TRUE(log.texts().empty());
  allocations.FailNothing();
  // The failures leave nothing behind that would block later texts.
  EXPECT_TRUE(WriteLog(&log.sink(), u"abc", nullptr));
  EXPECT_EQ((std::vector<std::u16string>{u"abc"}), log.texts());
}

TEST(WriteLog, PartlyComposedTextIsDroppedNotHandedOn) {
  LogCapture log;
  AllocationWatch allocations;
  // "X" + ": \"" are 4 units in a buffer of capacity 9; adding the 10-unit
  // message grows it to 2 * 14 + 8. When that fails the line is cleared, and
  // only the closing quote would be left to hand on.
  allocations.FailBlocksOf(2 * 14 + 8 + 5);
  EXPECT_FALSE(WriteLog(&log.sink(), u"0123456789", u"X"));
  EXPECT_TRUE(log.texts().empty());
  allocations.FailNothing();
  // The same call succeeds once the larger buffer can be had, so it was the growth that failed
  // above.
  EXPECT_TRUE(WriteLog(&log.sink(), u"0123456789", u"X"));
  EXPECT_EQ((std::vector<std::u16string>{u"X: \"0123456789\""}), log.texts());
}

// A sink that writes to the log from within: the inner text is dropped.
class ReenteringSink : public LogSink {
 public:
  bool Log(const char16_t* text) override {
    // Recorded before the inner call, so the list shows the order in which texts arrive.
    texts.emplace_back(text);
    // If this call reached the sink, Log would call itself without end.
    inner_result = WriteLog(this, u"inner", nullptr);
    return true;
  }
  std::vector<std::u16string> texts;
  // Starts as true, so that false can only come from the inner call.
  bool inner_result = true;
};

TEST(WriteLog, LogFromWithinTheSinkIsDropped) {
  ReenteringSink sink;
  // The dropped inner text does not change the result of the outer call.
  EXPECT_TRUE(WriteLog(&sink, u"outer", nullptr));
  EXPECT_EQ((std::vector<std::u16string>{u"outer"}), sink.texts);
  EXPECT_FALSE(sink.inner_result);
}

}  // namespace

#include "client/message_buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "protocol/request.h"

namespace {

// The request buffer's units, read back as the server would.
std::u16string RequestUnits(const MessageBuffers& buffers, std::size_t units) {
  const auto* bytes = static_cast<const uint8_t*>(buffers.Request());
  return UnitsOf(std::vector<uint8_t>(bytes, bytes + units * 2));
}

constexpr std::size_t kBufferBytes = kMessageBufferUnits * 2;

TEST(MessageBuffers, EmptyTextGivesAnAllZeroMessageAndReplyBuffer) {
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  ASSERT_TRUE(buffers.Prepare(u""));
  EXPECT_EQ(std::u16string(kMessageBufferUnits, u'\0'), RequestUnits(buffers, kMessageBufferUnits));
  const char16_t* reply = buffers.ReplyText();
  EXPECT_TRUE(std::all_of(reply, reply + kMessageBufferUnits, [](char16_t c) { return c == 0; }));
}

TEST(MessageBuffers, TextIsCopiedLittleEndianWithItsZeroAndZerosAfter) {
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  ASSERT_TRUE(buffers.Prepare(u"\"/COMMAND:\u00e4\u20ac\""));
  const auto* bytes = static_cast<const uint8_t*>(buffers.Request());
  EXPECT_EQ(0x22, bytes[0]);
  EXPECT_EQ(0x00, bytes[1]);
  EXPECT_EQ(0xAC, bytes[22]);  // U+20AC, low byte first
  EXPECT_EQ(0x20, bytes[23]);
  const std::u16string units = RequestUnits(buffers, kMessageBufferUnits);
  EXPECT_EQ(u"\"/COMMAND:\u00e4\u20ac\"" + std::u16string(kMessageBufferUnits - 13, u'\0'), units);
}

TEST(MessageBuffers, LongestTextFillsTheMessageWithItsZeroAsTheLastUnit) {
  const std::u16string text(kMaxRequestTextUnits, u'A');
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  ASSERT_TRUE(buffers.Prepare(text));
  const std::u16string message = RequestUnits(buffers, kMessageBytes / 2);
  EXPECT_EQ(33531u, message.size());
  EXPECT_EQ(text, message.substr(0, 33530));
  EXPECT_EQ(u'\0', message[33530]);
}

TEST(MessageBuffers, RefuseATextOneUnitTooLong) {
  FakeClientPlatform system;
  MessageBuffers buffers(system);
  ASSERT_TRUE(buffers.Prepare(u"x"));
  EXPECT_FALSE(buffers.Prepare(std::u16string(33531, u'A')));
  EXPECT_EQ(nullptr, buffers.Request());
  EXPECT_EQ(nullptr, buffers.ReplyText());
  EXPECT_EQ(0, system.OpenPageBlocks());
}

// Buffers used once and prepared again (as a process that makes many
// exchanges would) are all zeros again but for the new text: each Prepare
// takes fresh pages and gives the old ones back, and the last ones go with
// the buffers.
TEST(MessageBuffers, EachPrepareTakesFreshZeroedPagesAndGivesTheOldOnesBack) {
  FakeClientPlatform system;
  {
    MessageBuffers buffers(system);
    ASSERT_TRUE(buffers.Prepare(u"\"/COMMAND:LONGER_TEXT\""));
    std::fill_n(static_cast<char16_t*>(buffers.Reply()), kMessageBytes / 2, u'9');
    ASSERT_TRUE(buffers.Prepare(u"\"/C:X\""));
    EXPECT_EQ(u"\"/C:X\"" + std::u16string(kMessageBufferUnits - 6, u'\0'),
              RequestUnits(buffers, kMessageBufferUnits));
    const char16_t* reply = buffers.ReplyText();
    EXPECT_TRUE(std::all_of(reply, reply + kMessageBufferUnits, [](char16_t c) { return c == 0; }));
    EXPECT_EQ(2, system.OpenPageBlocks());
  }
  EXPECT_EQ(std::vector<std::size_t>(4, kBufferBytes), system.PageRequests());
  EXPECT_EQ(0, system.OpenPageBlocks());
}

// The request's pages are asked for first, the reply's second; here the
// pages of one, the other or both cannot be had.
struct PagesLost {
  const char* name;
  int nth_failing;  // 1: the request's, 2: the reply's, 0: every block of the buffers' size
};

int buffer_blocks_seen = 0;
int buffer_block_failing = 0;
bool FailBufferBlocks(std::size_t units) {
  if (units != kMessageBufferUnits) return false;
  return buffer_block_failing == 0 || ++buffer_blocks_seen == buffer_block_failing;
}

class MessageBuffersWithoutPages : public ::testing::TestWithParam<PagesLost> {
 protected:
  void SetUp() override {
    buffer_blocks_seen = 0;
    buffer_block_failing = GetParam().nth_failing;
  }
  void TearDown() override { SetAllocationFailurePredicate(nullptr); }
};

TEST_P(MessageBuffersWithoutPages, HoldNoBufferAndGiveBackWhatTheyGot) {
  FakeClientPlatform system;
  MessageBuffers buffers(system);
  SetAllocationFailurePredicate(FailBufferBlocks);
  const bool prepared = buffers.Prepare(u"\"/COMMAND:NO_OP\"");
  SetAllocationFailurePredicate(nullptr);
  EXPECT_FALSE(prepared);
  EXPECT_EQ(nullptr, buffers.Request());
  EXPECT_EQ(nullptr, buffers.Reply());
  EXPECT_EQ(0, system.OpenPageBlocks());
  // The reply's pages are not asked for once the request's are refused.
  EXPECT_EQ(GetParam().nth_failing == 2 ? 2u : 1u, system.PageRequests().size());
}

INSTANTIATE_TEST_SUITE_P(Buffers, MessageBuffersWithoutPages,
                         ::testing::Values(PagesLost{"Both", 0}, PagesLost{"RequestOnly", 1},
                                           PagesLost{"ReplyOnly", 2}),
                         CaseName());

}  // namespace

// The pages of the client's message buffers: the image's own zeroed blocks
// first, fresh ones after. Whatever came before in this process, every block
// handed out must be zero, the ones held at the same time must differ, and a
// block written to and given back must never come back dirty.
#include "client/win32/message_pages_win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "client/message_buffers.h"

namespace {

constexpr std::size_t kBufferBytes = kMessageBufferUnits * sizeof(char16_t);

bool AllZero(const void* block, std::size_t bytes) {
  const auto* begin = static_cast<const unsigned char*>(block);
  return std::all_of(begin, begin + bytes, [](unsigned char byte) { return byte == 0; });
}

TEST(MessagePages, EveryBlockComesZeroedThoughTheOnesBeforeWereWritten) {
  // More rounds than the image has blocks, so that fresh pages come too.
  for (int round = 0; round < 4; ++round) {
    void* request = AllocateMessagePages(kBufferBytes);
    void* reply = AllocateMessagePages(kBufferBytes);
    ASSERT_NE(nullptr, request);
    ASSERT_NE(nullptr, reply);
    EXPECT_NE(request, reply);
    EXPECT_TRUE(AllZero(request, kBufferBytes)) << "round " << round;
    EXPECT_TRUE(AllZero(reply, kBufferBytes)) << "round " << round;
    std::memset(request, 0x5A, kBufferBytes);
    std::memset(reply, 0xA5, kBufferBytes);
    FreeMessagePages(request);
    FreeMessagePages(reply);
  }
}

TEST(MessagePages, LargerBlocksComeZeroedFromTheSystem) {
  const std::size_t bytes = 4 * kBufferBytes;
  void* block = AllocateMessagePages(bytes);
  ASSERT_NE(nullptr, block);
  EXPECT_TRUE(AllZero(block, bytes));
  FreeMessagePages(block);
  FreeMessagePages(nullptr);
}

}  // namespace

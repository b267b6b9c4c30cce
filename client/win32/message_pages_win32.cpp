#include "client/win32/message_pages_win32.h"

#include <windows.h>

#include "client/message_buffers.h"
#include "client/win32/client_calls_win32.h"
#include "platform/win32/win32_calls.h"

namespace {

constexpr std::size_t kPageBytes = 4096;
// One message buffer, in whole pages.
constexpr std::size_t kImageBlockBytes =
    (kMessageBufferUnits * sizeof(char16_t) + kPageBytes - 1) / kPageBytes * kPageBytes;
constexpr std::size_t kImageBlocks = 2;

// Zero-initialised, so in the image's .bss and not in its file.
alignas(kPageBytes) unsigned char image_blocks[kImageBlocks][kImageBlockBytes];
bool image_block_lent[kImageBlocks];

bool IsImageBlock(const void* pages) {
  for (const auto& block : image_blocks) {
    if (pages == block) return true;
  }
  return false;
}

}  // namespace

void* AllocateMessagePages(std::size_t bytes) {
  if (bytes <= kImageBlockBytes) {
    for (std::size_t i = 0; i < kImageBlocks; ++i) {
      if (image_block_lent[i]) continue;
      image_block_lent[i] = true;
      return image_blocks[i];
    }
  }
  return client_win32.VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreeMessagePages(void* pages) {
  // A block of the image has been written to and stays lent.
  if (pages == nullptr || IsImageBlock(pages)) return;
  client_win32.VirtualFree(pages, 0, MEM_RELEASE);
}

#include "support/vq_string.h"

#include <cstddef>
#include <cstring>
#include <limits>

#include "support/allocation.h"
#include "support/out_of_memory.h"

namespace {

// Extra units beyond the capacity in every buffer: room for the terminator and a little slack.
constexpr int64_t kBufferSlack = 5;
constexpr int64_t kSetGrowth = 8;
constexpr int64_t kAddGrowth = 8;
// The largest capacity whose buffer size still fits the signed 32-bit fields.
constexpr int64_t kMaxCapacity = std::numeric_limits<int32_t>::max() - kBufferSlack;

constexpr char16_t kEmptyText[1] = {0};
constexpr char16_t kSetFailure[] = u"ERROR ('vq_string::set(..)'): not enough memory";
constexpr char16_t kAddFailure[] = u"ERROR ('vq_string::add()'): not enough memory";

// A buffer for the capacity, or nullptr when memory runs out (or the capacity
// is beyond what the fields can describe, which is the same thing to a caller).
char16_t* AllocateBuffer(int64_t capacity) {
  if (capacity > kMaxCapacity) return nullptr;
  return AllocateText(static_cast<std::size_t>(capacity + kBufferSlack));
}

// Units before the terminator, counted in 64 bits so that an absurdly long
// text cannot wrap around.
int64_t TextLength(const char16_t* text) {
  if (text == nullptr) return 0;
  int64_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

void CopyUnits(char16_t* target, const char16_t* source, int64_t units) {
  // memmove: a caller may hand over part of this string's own buffer.
  std::memmove(target, source, static_cast<std::size_t>(units) * sizeof(char16_t));
}

}  // namespace

vq_string::vq_string(const char16_t* text) { set(text); }

vq_string::vq_string(const vq_string& other) { set(other); }

vq_string& vq_string::operator=(const vq_string& other) {
  if (this != &other) set(other);
  return *this;
}

vq_string::~vq_string() { clear(); }

void vq_string::set(const char16_t* text) {
  const int64_t n = TextLength(text);
  if (n > kMaxCapacity) {
    clear();
    ReportOutOfMemory(kSetFailure);
    return;
  }
  set(text, static_cast<int32_t>(n));
}

void vq_string::set(const vq_string& other) {
  if (this == &other) return;
  set(other.text_, other.length_);
}

void vq_string::set(const char16_t* text, int32_t n) {
  if (n <= 0 || text == nullptr) {
    clear();
    return;
  }
  if (n < capacity_) {
    CopyUnits(text_, text, n);
    length_ = n;
    text_[n] = 0;
    return;
  }
  // The new buffer is filled before the old one is freed, so a text taken from
  // this string's own buffer is still there to be copied.
  const int64_t capacity = static_cast<int64_t>(n) + kSetGrowth;
  char16_t* buffer = AllocateBuffer(capacity);
  if (buffer != nullptr) CopyUnits(buffer, text, n);
  clear();
  if (buffer == nullptr) {
    ReportOutOfMemory(kSetFailure);
    return;
  }
  text_ = buffer;
  capacity_ = static_cast<int32_t>(capacity);
  length_ = n;
  text_[n] = 0;
}

void vq_string::add(const vq_string& other) {
  if (other.is_empty()) return;
  if (this == &other) {
    // The copy is needed: other is this string, whose buffer the add replaces.
    const vq_string copy(other);  // NOLINT(performance-unnecessary-copy-initialization)
    if (!copy.is_empty()) add(copy);
    return;
  }
  const int64_t n = length_;
  const int64_t m = other.length_;
  if (n + m >= capacity_) {
    const int64_t capacity = 2 * (n + m) + kAddGrowth;
    char16_t* buffer = AllocateBuffer(capacity);
    if (buffer == nullptr) {
      clear();
      ReportOutOfMemory(kAddFailure);
      return;
    }
    if (n > 0) CopyUnits(buffer, text_, n);
    buffer[n] = 0;
    FreeText(text_);
    text_ = buffer;
    capacity_ = static_cast<int32_t>(capacity);
  }
  CopyUnits(text_ + n, other.text_, m);
  length_ = static_cast<int32_t>(n + m);
  text_[length_] = 0;
}

void vq_string::add(const char16_t* text) {
  const vq_string other(text);
  add(other);
}

void vq_string::clear() {
  FreeText(text_);
  text_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

bool vq_string::is_empty() const { return text_ == nullptr || length_ < 1; }

const char16_t* vq_string::get() const { return text_ != nullptr ? text_ : kEmptyText; }

#pragma once

#include <cstdint>

// The system's own small wide-character string. It owns one heap buffer that
// grows by a fixed rule and never shrinks except by being emptied:
// - set of n units: reuses the buffer when n is below the capacity, otherwise
//   allocates a new one of capacity n + 8;
// - add of m units to n: appends in place when n + m is below the capacity,
//   otherwise allocates capacity 2 * (n + m) + 8.
// A buffer of capacity c holds c + 5 units. An empty string has no buffer.
// When memory runs out the string is cleared and the failure is reported
// through ReportOutOfMemory (support/out_of_memory.h), which the program points
// at its log; callers see only that the string is empty.
class vq_string {
 public:
  vq_string() = default;
  vq_string(const char16_t* text);  // NOLINT(google-explicit-constructor): texts convert freely
  vq_string(const vq_string& other);
  vq_string& operator=(const vq_string& other);
  virtual ~vq_string();

  void set(const char16_t* text);
  void set(const vq_string& other);
  // The first n units of text; n of 0 or below clears the string.
  void set(const char16_t* text, int32_t n);
  void add(const vq_string& other);
  void add(const char16_t* text);
  void clear();

  bool is_empty() const;
  // Never null: a static empty text when the string has no buffer.
  const char16_t* get() const;
  int32_t length() const { return length_; }
  int32_t capacity() const { return capacity_; }

 private:
  char16_t* text_ = nullptr;
  int32_t length_ = 0;
  int32_t capacity_ = 0;
};

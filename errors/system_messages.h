#pragma once

#include <cstdint>
#include <string>

// The system's own message for a system error code (FormatMessageW on
// Windows; a fake in tests).
class SystemMessages {
 public:
  virtual ~SystemMessages() = default;
  // Sets message to the system's text for code, untrimmed, and returns true;
  // returns false when the system has no message for it.
  virtual bool Lookup(uint32_t code, std::u16string& message) const = 0;
};

#pragma once

#include "errors/system_messages.h"

// The system's messages through FormatMessageW.
class Win32SystemMessages : public SystemMessages {
 public:
  bool Lookup(uint32_t code, std::u16string& message) const override;
};

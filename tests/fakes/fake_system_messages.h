#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "errors/system_messages.h"

// Answers with the messages it was given, untrimmed as a system gives them;
// no message for every other code.
class FakeSystemMessages : public SystemMessages {
 public:
  explicit FakeSystemMessages(std::map<uint32_t, std::u16string> messages) : messages_(std::move(messages)) {}
  bool Lookup(uint32_t code, std::u16string& message) const override {
    const auto found = messages_.find(code);
    if (found == messages_.end()) return false;
    message = found->second;
    return true;
  }

 private:
  std::map<uint32_t, std::u16string> messages_;
};

#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The tokens of a command line, in the order in which they stood. No token is
// empty; letter case is kept as typed (lookups upper-case their own copies).
class OptionStore {
 public:
  void Clear() { tokens_.clear(); }
  // Appends a token; an empty one is never stored.
  void Append(std::u16string token) {
    if (!token.empty()) tokens_.push_back(std::move(token));
  }
  const std::vector<std::u16string>& Tokens() const { return tokens_; }
  std::size_t Size() const { return tokens_.size(); }
  bool IsEmpty() const { return tokens_.empty(); }

 private:
  std::vector<std::u16string> tokens_;
};

#pragma once

#include <string>
#include <vector>

// The option lookup as a plain linear scan: the first token whose upper-cased
// copy (a to z only) begins with the upper-cased keyword; an empty keyword
// finds nothing.
struct ReferenceLookup {
  bool found = false;
  std::u16string token;  // the whole token, upper-cased
  std::u16string value;  // what follows the keyword in it
};

ReferenceLookup LookUp(const std::vector<std::u16string>& tokens, const std::u16string& keyword);

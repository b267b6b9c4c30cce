#include "lookup_reference.h"

#include "fuzz_support.h"

ReferenceLookup LookUp(const std::vector<std::u16string>& tokens, const std::u16string& keyword) {
  ReferenceLookup lookup;
  if (keyword.empty()) return lookup;
  const std::u16string upper_keyword = UpperAsciiReference(keyword);
  for (const std::u16string& token : tokens) {
    // Only the token's first units decide; the whole of it is upper-cased once
    // it has matched (some tokens are tens of thousands of units long).
    if (token.size() < upper_keyword.size()) continue;
    if (UpperAsciiReference(token.substr(0, upper_keyword.size())) != upper_keyword) continue;
    lookup.found = true;
    lookup.token = UpperAsciiReference(token);
    lookup.value = lookup.token.substr(upper_keyword.size());
    return lookup;
  }
  return lookup;
}

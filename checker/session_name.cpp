/*
 * Builds a session name from a fixed prefix and 64 bits that the caller supplies.
 */
#include "checker/session_name.h"

std::u16string CheckSessionName(uint64_t random) {
  std::u16string name = u"VQSERVERCHECK";
  // Shifts of 60 down to 0 give the highest digit first and keep leading zeros, so the length is
  // fixed: 0x1F ends in 001F.
  for (int shift = 60; shift >= 0; shift -= 4) name.push_back(u"0123456789ABCDEF"[(random >> shift) & 0xF]);
  return name;
}

#pragma once

#include <string>

// Whether the tests run under Wine (its ntdll exports wine_get_version), and
// which version; empty on Windows. For the few tests whose premise Wine does
// not keep (windows_facts lists them), so that they say so, or arrange what
// Windows would give by itself.
std::string WineVersion();
inline bool IsWine() { return !WineVersion().empty(); }

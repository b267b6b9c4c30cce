#pragma once

#include <string>

// The error table, as the programs use it, in two forms for the callers of
// the programs: a C and C++ header and a JSON file. Both carry version, the
// product's version, and say that they are generated.
//
// Each returns the whole file's text, or an empty text when a message of the
// table is not plain printable ASCII (neither form could then carry it as
// written; no such message exists today).
std::string RenderErrorTableHeader(const std::string& version);
std::string RenderErrorTableJson(const std::string& version);

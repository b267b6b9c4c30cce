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

// The table of exit-codes.md, as Markdown: a row for each row of the table
// and for each of the client's own failure codes without one, from 0 down,
// and a last row for the codes without a row. The page holds a copy between
// its markers, which a test compares with this. Empty as above.
std::string RenderExitCodesTable();

/*
 * Turns a result code into a printable line: a search of a constant table picks the text, and the
 * code is appended in brackets. The line is built in a string the caller owns, so nothing is kept
 * here between calls.
 */
#include "errors/pipe_error.h"

#include <iterator>

#include "support/decimal_text.h"

namespace {

// The numbers are shared with the server and the texts are the ones it has
// always printed, misspellings included: log readers search for them.
constexpr ErrorRow kErrorTable[] = {
    {0, u"\nNo error"},
    {-2, u"\nFatal error"},
    {-3, u"\nIncorrect vqApi version"},
    {-7, u"\nPipe name empty"},
    {-8, u"\nPipe parameter too long"},
    {-9, u"\nFailed to call pipe"},
    {-10, u"\nFailed to start application"},
    {-11, u"\nFailed to connect to pipe"},
    {-12, u"\nFailed to read pipe"},
    {-13, u"\nFailed to write pipe"},
    {-14, u"\nFailed to initialize vqApi"},
    {-15, u"\nPointer NULL"},
    {-16, u"\nFailed to read xml file"},
    {-17, u"\nFailed to create dimensional drawing"},
    {-18, u"\nFile name empty"},
    {-19, u"\nFailed to oppen model"},
    {-20, u"\nProduct configuration failed"},
    {-21, u"\nInvalid product handle"},
    {-22, u"\nFailed to set language"},
    {-23, u"\nUnknown start mode"},
    {-24, u"\nFailed to create file"},
    {-25, u"\nFailed to get module handle"},
    {-26, u"\nFunction in module not found"},
    {-27, u"\nFile not found"},
    {-28, u"\nFailed to enabe geometry caching 3D"},
    {-29, u"\nFailed to disable geometry caching 3D"},
    {-30, u"\nFailed to set folder for geometry caching 3D"},
    {-31, u"\nFailed to enabe caching"},
    {-32, u"\nFailed to disable caching"},
    {-33, u"\nFailed to set folder for caching"},
    {-34, u"\nFailed some files"},
    {-35, u"\nFailed to set default language"},
    {-37, u"\nFailed to create attribute"},
    {-38, u"\nFailed to open bookmark"},
    {-39, u"\nFailed to save bookmark"},
    {-40, u"\nPath name empty"},
    {kErrorUncaughtException, u"\nU N C A U G H T   E X C E P T I O N"},
};

// Scans from the top, so the first row with the code wins; the result points at static text and is
// never null.
const char16_t* MessageOf(int32_t code) {
  for (const ErrorRow& row : kErrorTable) {
    if (row.code == code) return row.message;
  }
  // Codes such as -1, -36 and 1 have no row and end here.
  return kUnknownErrorMessage;
}

}  // namespace

// A view of the static table, not a copy, so it stays valid for the whole run.
ErrorRows ErrorTableRows() { return {kErrorTable, std::size(kErrorTable)}; }

const char16_t* vqPipeError::message(int32_t code, std::u16string& shared_text) {
  std::u16string& text = shared_text;
  text.assign(MessageOf(code));
  // " (%d).": each rendering is one line of its own, closed by a full stop.
  text.append(u" (");
  // The number is added for codes without a row too: -36 becomes "\nUnknown error (-36)." and can
  // still be told apart.
  AppendDecimal(text, code);
  text.append(u").");
  // Points into shared_text, so a caller that needs two messages at once must copy the first.
  return text.c_str();
}

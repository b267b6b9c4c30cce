/*
 * Cuts the whole record at its zero units, one text per zero.
 */
#include "logged_texts_win32.h"

#include "tests/wine/support/files_win32.h"

std::vector<std::wstring> LoggedTexts(const std::wstring& texts_file) {
  std::vector<std::wstring> texts;
  const std::wstring record = ReadWideText(texts_file);
  std::size_t start = 0;
  // Units after the last zero are dropped; an empty text counts, so "a", 0, 0 gives "a" and "".
  for (std::size_t zero = record.find(L'\0'); zero != std::wstring::npos; zero = record.find(L'\0', start)) {
    texts.push_back(record.substr(start, zero - start));
    start = zero + 1;
  }
  return texts;
}

/*
 * Splits each line of a record file at whitespace, in file order; a line of nothing but blanks
 * gives an empty record.
 */
#include "record_fields_win32.h"

#include <sstream>

#include "tests/wine/support/files_win32.h"

std::vector<std::vector<std::string>> ReadRecordFields(const std::wstring& path) {
  std::vector<std::vector<std::string>> records;
  for (const std::string& line : ReadLines(path)) {
    std::istringstream fields(line);
    std::vector<std::string> record;
    for (std::string field; fields >> field;) record.push_back(field);
    records.push_back(record);
  }
  return records;
}

#pragma once

#include <string>
#include <vector>

// The lines of a record file of the stress servers (stress_records.h), each
// split at its blanks.
std::vector<std::vector<std::string>> ReadRecordFields(const std::wstring& path);

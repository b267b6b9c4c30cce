#pragma once

#include <string>
#include <vector>

// The texts that a recording test logger (fake_logger_win32.cpp) was handed,
// in order, from its texts file (kLoggerTextsFile in fake_records.h).
std::vector<std::wstring> LoggedTexts(const std::wstring& texts_file);

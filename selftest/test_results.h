#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The results file that each test program of the bundle writes for
// vqSelfTest: the GoogleTest listener in win32/results_listener_win32.cpp,
// linked into every test program, writes it at the end of the run into the
// file that the variable kResultsFileVariable names, and the runner reads it.
// Plain lines, so that reading it needs no general parser:
//
//   vq-test-results 1
//   case    <suite> <name> <status> <result> <seconds>
//   failure <place and summary> <place and whole message>
//   skipped <place and summary> <place and whole message>
//   end     <number of cases>
//
// with a tab between the fields and each field escaped (backslash, tab,
// carriage return and line feed as \\, \t, \r and \n). A part (failure or
// skipped) belongs to the case above it. status is "run" or "notrun", result
// "completed", "skipped" or "suppressed", the seconds as GoogleTest writes
// them in its XML ("0.004"). The end line says that the file is whole.

inline constexpr wchar_t kResultsFileVariable[] = L"VQ_SELFTEST_RESULTS";

struct TestPart {
  bool failed = false;
  std::string summary;
  std::string message;
};

struct TestRecord {
  std::string suite;
  std::string name;
  std::string status;
  std::string result;
  std::string seconds;
  std::vector<TestPart> parts;
};

std::string TestResultsText(const std::vector<TestRecord>& records);

// The records of a whole results file; nothing when the text is not one
// (empty, cut short, or anything else than the lines above).
std::optional<std::vector<TestRecord>> ReadTestResults(std::string_view text);

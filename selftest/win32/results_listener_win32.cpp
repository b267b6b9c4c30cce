// Linked into every test program of the self-test bundle (not into
// vqSelfTest): when vqSelfTest starts the program, it names a file in the
// variable kResultsFileVariable, and at the end of the run this listener
// writes the program's results there (selftest/test_results.h). Without the
// variable the program runs as it would without the listener.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/test_results.h"

namespace {

// Seconds as GoogleTest's XML gives them.
std::string Seconds(testing::TimeInMillis ms) {
  std::ostringstream text;
  text << static_cast<double>(ms) * 1e-3;
  return text.str();
}

void AddParts(const testing::TestResult& result, TestRecord& record) {
  for (int i = 0; i < result.total_part_count(); ++i) {
    const testing::TestPartResult& part = result.GetTestPartResult(i);
    if (!part.failed() && !part.skipped()) continue;
    const std::string place =
        testing::internal::FormatCompilerIndependentFileLocation(part.file_name(), part.line_number());
    record.parts.push_back(
        TestPart{part.failed(), place + "\n" + part.summary(), place + "\n" + part.message()});
  }
}

TestRecord Record(const char* suite, const testing::TestInfo& test) {
  const testing::TestResult& result = *test.result();
  TestRecord record;
  record.suite = suite;
  record.name = test.name();
  record.status = test.should_run() ? "run" : "notrun";
  record.result = !test.should_run() ? "suppressed" : result.Skipped() ? "skipped" : "completed";
  record.seconds = Seconds(result.elapsed_time());
  AddParts(result, record);
  return record;
}

// The tests that GoogleTest would put into its report, and a failure
// outside every test (in a global environment, say) as a case of its own,
// as its XML has them.
std::vector<TestRecord> Records(const testing::UnitTest& unit_test) {
  std::vector<TestRecord> records;
  for (int i = 0; i < unit_test.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit_test.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const testing::TestInfo& test = *suite.GetTestInfo(j);
      if (test.is_reportable()) records.push_back(Record(suite.name(), test));
    }
  }
  const testing::TestResult& outside = unit_test.ad_hoc_test_result();
  if (outside.Failed()) {
    TestRecord record{"NonTestSuiteFailure", "", "run", "completed", Seconds(outside.elapsed_time()), {}};
    AddParts(outside, record);
    records.push_back(record);
  }
  return records;
}

class ResultsListener : public testing::EmptyTestEventListener {
 public:
  explicit ResultsListener(std::wstring path) : path_(std::move(path)) {}

  void OnTestIterationEnd(const testing::UnitTest& unit_test, int /*iteration*/) override {
    const std::string text = TestResultsText(Records(unit_test));
    FILE* file = _wfopen(path_.c_str(), L"wb");
    if (file == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

 private:
  const std::wstring path_;
};

// The file that the variable names; empty without it.
std::wstring ResultsFile() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetEnvironmentVariableW(kResultsFileVariable, path.data(), static_cast<DWORD>(path.size()));
  if (length >= path.size()) {
    path.resize(length);
    length = GetEnvironmentVariableW(kResultsFileVariable, path.data(), static_cast<DWORD>(path.size()));
  }
  path.resize(length < path.size() ? length : 0);
  return path;
}

// Before main: the variable is taken out of the environment, so that the
// programs that this one starts do not write over its results.
[[maybe_unused]] const bool kListening = [] {
  const std::wstring path = ResultsFile();
  if (path.empty()) return false;
  testing::UnitTest::GetInstance()->listeners().Append(new ResultsListener(path));
  SetEnvironmentVariableW(kResultsFileVariable, nullptr);
  return true;
}();

}  // namespace

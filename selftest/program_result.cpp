#include "selftest/program_result.h"

#include <algorithm>
#include <cstdio>

#include "selftest/test_results.h"

namespace {

// Exit codes from here up are NTSTATUS error codes: the process died of an
// exception (0xC0000005 access violation, 0xC0000409 stack buffer overrun...).
constexpr uint32_t kFirstExceptionCode = 0xC0000000;

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string FirstLine(const std::string& text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end);
}

// GoogleTest's explanations begin with the place ("file.cpp:12") on a line
// of its own: that line and the first of the explanation, as one.
std::string PlaceAndFirstLine(const std::string& text) {
  // The lines "a.cpp:12", "Value of: x" and "Actual: false" become "a.cpp:12: Value of: x"; a text
  // of one line stays as it is.
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return text;
  return text.substr(0, end) + ": " + FirstLine(text.substr(end + 1));
}

// The program's file name takes the place of the suite and the entry's name that of the test, so
// reports can treat this case like one from GoogleTest.
CaseResult WholeProgramCase(const ManifestEntry& entry, const std::string& message,
                            const std::string& detail) {
  CaseResult result;
  result.suite = entry.program;
  result.name = entry.name;
  result.time_s = "0";
  result.status = CaseStatus::kFailed;
  result.message = message;
  result.detail = detail;
  return result;
}

// A message without the control characters (all but tab, line feed and
// carriage return) that no XML can hold: the JUnit file and the report give
// GoogleTest's messages as its own XML did, which dropped them.
std::string WithoutControls(const std::string& text) {
  std::string kept;
  for (const char unit : text) {
    if (static_cast<unsigned char>(unit) >= 0x20 || unit == '\t' || unit == '\n' || unit == '\r') {
      kept.push_back(unit);
    }
  }
  return kept;
}

// A record's status: failure parts make it failed, a skipped part, a result
// other than "completed" or a test that was not run make it skipped.
CaseResult ReadCase(const TestRecord& record) {
  CaseResult result;
  result.suite = record.suite;
  result.name = record.name;
  result.time_s = record.seconds;
  const TestPart* skip = nullptr;
  for (const TestPart& part : record.parts) {
    if (!part.failed) {
      if (skip == nullptr) skip = &part;
      continue;
    }
    result.status = CaseStatus::kFailed;
    if (result.message.empty()) result.message = PlaceAndFirstLine(WithoutControls(part.summary));
    if (!result.detail.empty()) result.detail += "\n";
    result.detail += WithoutControls(part.message);
  }
  if (result.status == CaseStatus::kFailed) return result;
  if (skip != nullptr || record.result != "completed" || record.status != "run") {
    result.status = CaseStatus::kSkipped;
    if (skip != nullptr) result.detail = WithoutControls(skip->message);
    // GoogleTest's skip message begins with the place of GTEST_SKIP; the
    // reason follows on the next line.
    const std::size_t reason = result.detail.find('\n');
    result.message =
        reason == std::string::npos ? result.detail : FirstLine(result.detail.substr(reason + 1));
    if (result.message.empty()) result.message = "not run";
  }
  return result;
}

// The cases of a test program's results file, or nothing when it is not one.
std::optional<std::vector<CaseResult>> ReadCases(const std::string& results) {
  const std::optional<std::vector<TestRecord>> records = ReadTestResults(results);
  if (!records) return std::nullopt;
  std::vector<CaseResult> cases;
  for (const TestRecord& record : *records) cases.push_back(ReadCase(record));
  return cases;
}

}  // namespace

std::size_t ProgramResult::Count(CaseStatus status_counted) const {
  return static_cast<std::size_t>(std::count_if(
      cases.begin(), cases.end(), [&](const CaseResult& result) { return result.status == status_counted; }));
}

std::string DescribeExitCode(uint32_t exit_code) {
  // 3221225477 is 0xC0000005 and gives "exception 0xC0000005"; 3 gives "exit code 3".
  if (exit_code >= kFirstExceptionCode) return "exception " + Hex(exit_code);
  return "exit code " + std::to_string(exit_code);
}

std::string TailOfOutput(std::string_view output, std::size_t max_bytes) {
  if (output.size() <= max_bytes) return std::string(output);
  return TailOfOutputEnd(output.substr(output.size() - max_bytes), output.size());
}

std::string TailOfOutputEnd(std::string_view end, uint64_t whole_bytes) {
  if (end.size() >= whole_bytes) return std::string(end);
  std::size_t start = 0;
  const std::size_t line = end.find('\n');
  if (line != std::string_view::npos && line + 1 < end.size()) start = line + 1;
  const uint64_t left_out = whole_bytes - end.size() + start;
  return "[... the first " + std::to_string(left_out) + " bytes left out ...]\n" +
         std::string(end.substr(start));
}

ProgramResult ReadProgramResult(const ManifestEntry& entry, const ProgramEnd& end,
                                const std::optional<std::string>& results, const std::string& output) {
  ProgramResult result;
  result.name = entry.name;
  result.end = end;
  const uint64_t printed = std::max<uint64_t>(end.output_bytes, output.size());
  const std::string_view last =
      std::string_view(output).substr(output.size() - std::min<std::size_t>(output.size(), 4000));
  const std::string tail = TailOfOutputEnd(last, printed);
  result.output = TailOfOutputEnd(output, printed);
  if (end.kind == ProgramEnd::Kind::kNotStarted) {
    result.status = ProgramStatus::kNotStarted;
    result.cases.push_back(WholeProgramCase(
        entry,
        entry.program + " could not be started (system error " + std::to_string(end.system_error) + ")", ""));
    return result;
  }
  if (end.kind == ProgramEnd::Kind::kFlooded) {
    result.status = ProgramStatus::kFlooded;
    result.cases.push_back(WholeProgramCase(
        entry,
        entry.program + " printed more than " + std::to_string(kMostOutputBytes >> 20) + " MiB and was ended",
        tail));
    return result;
  }
  if (end.kind == ProgramEnd::Kind::kTimedOut) {
    result.status = ProgramStatus::kHung;
    result.cases.push_back(WholeProgramCase(entry,
                                            entry.program + " did not end within its time limit of " +
                                                std::to_string(entry.time_limit_s) + " s and was ended",
                                            tail));
    return result;
  }
  const std::optional<std::vector<CaseResult>> cases = results ? ReadCases(*results) : std::nullopt;
  const bool crashed = end.exit_code >= kFirstExceptionCode;
  if (!cases) {
    result.status = crashed ? ProgramStatus::kCrashed : ProgramStatus::kNoResults;
    result.cases.push_back(WholeProgramCase(
        entry,
        entry.program + " ended with " + DescribeExitCode(end.exit_code) + " and wrote no test results",
        tail));
    return result;
  }
  result.cases = *cases;
  const bool any_failed = result.Count(CaseStatus::kFailed) > 0;
  if (end.exit_code != 0 && !any_failed) {
    result.cases.push_back(WholeProgramCase(
        entry, entry.program + " ended with " + DescribeExitCode(end.exit_code) + " though no test failed",
        tail));
  } else if (result.cases.empty()) {
    result.cases.push_back(WholeProgramCase(entry, entry.program + " ran no test", tail));
  }
  if (crashed) {
    result.status = ProgramStatus::kCrashed;
  } else {
    result.status = result.Count(CaseStatus::kFailed) > 0 ? ProgramStatus::kFailed : ProgramStatus::kPassed;
  }
  return result;
}

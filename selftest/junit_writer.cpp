/*
 * Builds the report as one string, with a suite for each program and a case for each of its tests.
 * The suites are written to a string of their own while the totals are added up, because the root
 * element stands before them and carries those totals. Attribute escapes its value, so callers
 * hand it raw text.
 */
#include "selftest/junit_writer.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "support/xml_text.h"

namespace {

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", seconds);
  return text;
}

// strtod gives 0 for a text that begins with no number, so such a case is written with the time
// 0.000.
double CaseSeconds(const CaseResult& result) { return std::strtod(result.time_s.c_str(), nullptr); }

std::string Attribute(const char* name, std::string_view value) {
  return std::string(" ") + name + "=\"" + XmlEscaped(value) + "\"";
}

// The errors attribute stays 0: ReadProgramResult gives a program that crashed, hung or did not
// start at least one failed case, so it shows among the failures.
std::string Counts(std::size_t tests, std::size_t failures, std::size_t skipped, double seconds) {
  return Attribute("tests", std::to_string(tests)) + Attribute("failures", std::to_string(failures)) +
         Attribute("errors", "0") + Attribute("skipped", std::to_string(skipped)) +
         Attribute("time", Seconds(seconds));
}

void AppendCase(const std::string& program, const CaseResult& result, std::string& xml) {
  xml += "    <testcase" + Attribute("classname", program + "." + result.suite) +
         Attribute("name", result.name) + Attribute("time", Seconds(CaseSeconds(result)));
  if (result.status == CaseStatus::kPassed) {
    xml += "/>\n";
    return;
  }
  // A status that is neither passed nor failed is written as skipped; a new one would need its own
  // branch.
  const char* element = result.status == CaseStatus::kFailed ? "failure" : "skipped";
  xml += ">\n      <" + std::string(element) + Attribute("message", result.message) + ">" +
         XmlEscaped(result.detail) + "</" + element + ">\n    </testcase>\n";
}

}  // namespace

std::string JUnitXml(const std::vector<ProgramResult>& results) {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t skipped = 0;
  double seconds = 0;
  std::string suites;
  for (const ProgramResult& result : results) {
    const std::size_t program_failures = result.Count(CaseStatus::kFailed);
    const std::size_t program_skipped = result.Count(CaseStatus::kSkipped);
    // Converted before dividing, or the fraction would be lost: 1500 ms gives 1.5, not 1. This is
    // the time of the program's run, not the sum of its cases' times.
    const double program_seconds = static_cast<double>(result.end.elapsed_ms) / 1000;
    tests += result.cases.size();
    failures += program_failures;
    skipped += program_skipped;
    seconds += program_seconds;
    suites += "  <testsuite" + Attribute("name", result.name) +
              Counts(result.cases.size(), program_failures, program_skipped, program_seconds) + ">\n";
    for (const CaseResult& test_case : result.cases) AppendCase(result.name, test_case, suites);
    if (result.status != ProgramStatus::kPassed && !result.output.empty()) {
      suites += "    <system-out>" + XmlEscaped(result.output) + "</system-out>\n";
    }
    suites += "  </testsuite>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attribute("name", "vqSelfTest") +
         Counts(tests, failures, skipped, seconds) + ">\n" + suites + "</testsuites>\n";
}

/*
 * Builds text from finished program results: the line for one program, the summary over all of
 * them and the full report, which contains both. The functions only read the results and return
 * strings, so they can be called in any order and while other programs are still running. Text is
 * put together with bare line feeds, and the conversion to CR LF is a separate last step over the
 * whole report. Whether a program counts as passed is decided by its status alone, not by counting
 * its cases again.
 */
#include "selftest/self_test_report.h"

#include <algorithm>
#include <cstdio>

namespace {

// The shorter words are padded to five characters so that the program names after them line up;
// the two long ones push the name to the right.
const char* StatusWord(ProgramStatus status) {
  switch (status) {
    case ProgramStatus::kPassed:
      return "PASS ";
    case ProgramStatus::kFailed:
      return "FAIL ";
    case ProgramStatus::kHung:
      return "HUNG ";
    case ProgramStatus::kFlooded:
      return "FLOOD";
    case ProgramStatus::kCrashed:
      return "CRASH";
    case ProgramStatus::kNotStarted:
      return "NOT STARTED";
    case ProgramStatus::kNoResults:
      return "NO RESULTS";
  }
  return "?";
}

// One decimal, rounded: 41049 ms gives "41.0 s". The largest 64-bit value needs 21 characters, so
// the buffer is large enough.
std::string Seconds(uint64_t ms) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f s", static_cast<double>(ms) / 1000);
  return text;
}

// Only 1 takes the singular; 0 gives "0 tests".
std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Each line comes out with the indent and a bare line feed, its CR removed: "a\r\nb" becomes "
// a\n  b\n" with an indent of two spaces. A last line without a line feed gains one, and an empty
// text gives nothing.
std::string Indented(const std::string& text, const std::string& indent) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += indent + line + "\n";
    // When no line feed was left, this passes the end of the text and so stops the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string ProgramLine(const ProgramResult& result) {
  std::string line = std::string(StatusWord(result.status)) + "  " + result.name + "  ";
  // Counts of tests mean something only for these two states. In the others the last case's
  // message tells what happened, and stands in their place.
  if (result.status == ProgramStatus::kPassed || result.status == ProgramStatus::kFailed) {
    line += Plural(result.cases.size(), "test", "tests");
    const std::size_t failed = result.Count(CaseStatus::kFailed);
    const std::size_t skipped = result.Count(CaseStatus::kSkipped);
    if (failed > 0) line += ", " + std::to_string(failed) + " failed";
    if (skipped > 0) line += ", " + std::to_string(skipped) + " skipped";
  } else {
    line += result.cases.empty() ? std::string() : result.cases.back().message;
  }
  // A program that did not start has no running time to show.
  if (result.end.kind != ProgramEnd::Kind::kNotStarted) line += "  " + Seconds(result.end.elapsed_ms);
  if (!result.end.processes_ended.empty()) {
    line +=
        "; " + Plural(result.end.processes_ended.size(), "process", "processes") + " it left running ended:";
    for (const std::string& program : result.end.processes_ended) line += " " + program;
  }
  if (!result.end.note.empty()) line += "; " + result.end.note;
  return line;
}

// The test for empty is needed because all_of is true of an empty range, and a run of nothing must
// not count as a pass.
bool AllPassed(const std::vector<ProgramResult>& results) {
  return !results.empty() && std::all_of(results.begin(), results.end(), [](const ProgramResult& result) {
    return result.status == ProgramStatus::kPassed;
  });
}

std::string SummaryLine(const std::vector<ProgramResult>& results) {
  std::size_t tests = 0;
  std::size_t failed = 0;
  std::size_t skipped = 0;
  std::size_t failed_programs = 0;
  for (const ProgramResult& result : results) {
    tests += result.cases.size();
    failed += result.Count(CaseStatus::kFailed);
    skipped += result.Count(CaseStatus::kSkipped);
    // Programs are counted by status and tests by case, so the two numbers are independent: three
    // failed cases in one program give "3 failed in 1 program".
    if (result.status != ProgramStatus::kPassed) ++failed_programs;
  }
  std::string line = "vqSelfTest: " + Plural(results.size(), "test program", "test programs") + ", " +
                     Plural(tests, "test", "tests") + ": ";
  if (AllPassed(results)) {
    line += "all passed";
    if (skipped > 0) line += " (" + std::to_string(skipped) + " skipped)";
  } else {
    line += std::to_string(failed) + " failed in " + Plural(failed_programs, "program", "programs");
    if (skipped > 0) line += ", " + std::to_string(skipped) + " skipped";
  }
  return line;
}

std::string ReportText(const std::vector<std::string>& header, const std::vector<ProgramResult>& results) {
  std::string report;
  for (const std::string& line : header) report += line + "\n";
  report += "\nTest programs:\n";
  for (const ProgramResult& result : results) report += "  " + ProgramLine(result) + "\n";
  report += "\n" + SummaryLine(results) + "\n";

  // Both lists are gathered in one pass over the cases and added afterwards, so that all skipped
  // cases stand before the first failed one.
  std::string skipped;
  std::string failed;
  for (const ProgramResult& result : results) {
    for (const CaseResult& test_case : result.cases) {
      const std::string name = result.name + ": " + test_case.suite + "." + test_case.name;
      if (test_case.status == CaseStatus::kSkipped) skipped += "  " + name + ": " + test_case.message + "\n";
      if (test_case.status == CaseStatus::kFailed) {
        failed += "\n" + name + "\n" +
                  Indented(test_case.detail.empty() ? test_case.message : test_case.detail, "  ");
      }
    }
  }
  if (!skipped.empty()) report += "\nSkipped (with the reason):\n" + skipped;
  if (!failed.empty()) report += "\nFailed:\n" + failed;
  for (const ProgramResult& result : results) {
    if (result.status == ProgramStatus::kPassed || result.output.empty()) continue;
    report += "\nOutput of " + result.name + ":\n" + Indented(result.output, "  ");
  }
  return report;
}

std::string WithCrLf(const std::string& text) {
  std::string out;
  // Room for one added CR per 40 bytes, which only saves reallocations; text with shorter lines
  // still comes out right.
  out.reserve(text.size() + text.size() / 40);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A line feed that already follows a CR is left alone, so "a\nb\r\n" becomes "a\r\nb\r\n" and
    // converting twice changes nothing more.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

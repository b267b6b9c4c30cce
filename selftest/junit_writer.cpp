/*
 * Turns the results of test programs into one JUnit XML text. JUnitXml goes through the programs
 * once, collecting their suites in a string of their own while it adds up the totals, because the
 * root element that carries the totals has to stand before the suites. Names, messages and output
 * pass through XmlEscaped, which relies on Utf8Length, so stray bytes in them cannot make the
 * document ill-formed.
 */
#include "selftest/junit_writer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The length of the UTF-8 sequence at text[at], or 0 when it is not a
// whole, shortest-form sequence of a character that XML allows.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  // at must be inside text. The lead byte gives the length and the top bits, each further byte
  // adds six: E2 82 AC starts with 0x2, grows to 0x82 and ends as 0x20AC, length 3.
  const auto lead = static_cast<unsigned char>(text[at]);
  // Control characters count as whole here too; XmlEscaped sorts them out.
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  uint32_t code = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto unit = static_cast<unsigned char>(text[at + i]);
    if ((unit & 0xC0) != 0x80) return 0;
    code = (code << 6) | (unit & 0x3F);
  }
  // Indexed by length, the smallest code that needs that many bytes. C0 AF decodes to 0x2F, below
  // 0x80, and is refused as an overlong form.
  static constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF) {
    return 0;
  }
  return length;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", seconds);
  return text;
}

// An empty or non-numeric time becomes 0; "0.5" ends up as "0.500" in the report.
double CaseSeconds(const CaseResult& result) { return std::strtod(result.time_s.c_str(), nullptr); }

std::string Attribute(const char* name, std::string_view value) {
  return std::string(" ") + name + "=\"" + XmlEscaped(value) + "\"";
}

// Failed cases count as failures only, so errors is a fixed 0.
std::string Counts(std::size_t tests, std::size_t failures, std::size_t skipped, double seconds) {
  return Attribute("tests", std::to_string(tests)) + Attribute("failures", std::to_string(failures)) +
         Attribute("errors", "0") + Attribute("skipped", std::to_string(skipped)) +
         Attribute("time", Seconds(seconds));
}

// A status that is neither passed nor failed is written as skipped.
void AppendCase(const std::string& program, const CaseResult& result, std::string& xml) {
  xml += "    <testcase" + Attribute("classname", program + "." + result.suite) +
         Attribute("name", result.name) + Attribute("time", Seconds(CaseSeconds(result)));
  if (result.status == CaseStatus::kPassed) {
    xml += "/>\n";
    return;
  }
  const char* element = result.status == CaseStatus::kFailed ? "failure" : "skipped";
  xml += ">\n      <" + std::string(element) + Attribute("message", result.message) + ">" +
         XmlEscaped(result.detail) + "</" + element + ">\n    </testcase>\n";
}

}  // namespace

std::string XmlEscaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char unit = text[at];
    const std::size_t length = Utf8Length(text, at);
    if (length == 0) {
      // Only one byte is replaced before decoding resumes, so valid text after a bad byte
      // survives: C3 28 becomes "?(".
      escaped.push_back('?');
      ++at;
      continue;
    }
    switch (unit) {
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '&':
        escaped += "&amp;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        // XML 1.0 does not allow these characters even as references. The cast matters where char
        // is signed: a lead byte such as 0xE2 would be negative and be taken for a control
        // character.
        if (static_cast<unsigned char>(unit) < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') {
          escaped.push_back('?');
        } else {
          escaped.append(text.substr(at, length));
        }
    }
    at += length;
  }
  return escaped;
}

std::string JUnitXml(const std::vector<ProgramResult>& results) {
  std::size_t tests = 0;
  std::size_t failures = 0;
  std::size_t skipped = 0;
  double seconds = 0;
  std::string suites;
  for (const ProgramResult& result : results) {
    const std::size_t program_failures = result.Count(CaseStatus::kFailed);
    const std::size_t program_skipped = result.Count(CaseStatus::kSkipped);
    // The program's own elapsed time, not the sum of its cases: 1234 ms gives 1.234.
    const double program_seconds = static_cast<double>(result.end.elapsed_ms) / 1000;
    tests += result.cases.size();
    failures += program_failures;
    skipped += program_skipped;
    seconds += program_seconds;
    suites += "  <testsuite" + Attribute("name", result.name) +
              Counts(result.cases.size(), program_failures, program_skipped, program_seconds) + ">\n";
    for (const CaseResult& test_case : result.cases) AppendCase(result.name, test_case, suites);
    // Depends on the program's status, not its cases, so the output is also kept when a program
    // fails without a failed case.
    if (result.status != ProgramStatus::kPassed && !result.output.empty()) {
      suites += "    <system-out>" + XmlEscaped(result.output) + "</system-out>\n";
    }
    suites += "  </testsuite>\n";
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + Attribute("name", "vqSelfTest") +
         Counts(tests, failures, skipped, seconds) + ">\n" + suites + "</testsuites>\n";
}

#include "selftest/test_results.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

namespace {

constexpr std::string_view kFirstLine = "vq-test-results 1";

// Each unit that a field cannot hold as it is, and the letter that stands
// for it after a backslash.
constexpr std::pair<char, char> kEscapes[] = {{'\\', '\\'}, {'\t', 't'}, {'\r', 'r'}, {'\n', 'n'}};

std::string Escaped(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char unit : text) {
    const auto* found = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [&](const auto& escape) { return escape.first == unit; });
    if (found == std::end(kEscapes)) {
      escaped.push_back(unit);
    } else {
      escaped.push_back('\\');
      escaped.push_back(found->second);
    }
  }
  return escaped;
}

std::optional<std::string> Unescaped(std::string_view field) {
  std::string text;
  text.reserve(field.size());
  for (std::size_t at = 0; at < field.size(); ++at) {
    if (field[at] != '\\') {
      text.push_back(field[at]);
      continue;
    }
    if (++at == field.size()) return std::nullopt;
    const auto* found = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                     [&](const auto& escape) { return escape.second == field[at]; });
    if (found == std::end(kEscapes)) return std::nullopt;
    text.push_back(found->first);
  }
  return text;
}

// The line's tab-separated fields, unescaped; nothing when one is badly escaped.
std::optional<std::vector<std::string>> Fields(std::string_view line) {
  std::vector<std::string> fields;
  while (true) {
    const std::size_t tab = line.find('\t');
    std::optional<std::string> field = Unescaped(line.substr(0, tab));
    if (!field) return std::nullopt;
    fields.push_back(std::move(*field));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

void AppendLine(std::initializer_list<std::string_view> fields, std::string& text) {
  bool first = true;
  for (const std::string_view field : fields) {
    if (!first) text.push_back('\t');
    text += Escaped(field);
    first = false;
  }
  text.push_back('\n');
}

}  // namespace

std::string TestResultsText(const std::vector<TestRecord>& records) {
  std::string text = std::string(kFirstLine) + "\n";
  for (const TestRecord& record : records) {
    AppendLine({"case", record.suite, record.name, record.status, record.result, record.seconds}, text);
    for (const TestPart& part : record.parts) {
      AppendLine({part.failed ? "failure" : "skipped", part.summary, part.message}, text);
    }
  }
  AppendLine({"end", std::to_string(records.size())}, text);
  return text;
}

std::optional<std::vector<TestRecord>> ReadTestResults(std::string_view text) {
  if (text.substr(0, kFirstLine.size() + 1) != std::string(kFirstLine) + "\n") return std::nullopt;
  text.remove_prefix(kFirstLine.size() + 1);
  std::vector<TestRecord> records;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::optional<std::vector<std::string>> fields = Fields(text.substr(0, end));
    text.remove_prefix(end + 1);
    if (!fields) return std::nullopt;
    const std::string& kind = fields->front();
    if (kind == "case" && fields->size() == 6) {
      records.push_back(TestRecord{(*fields)[1], (*fields)[2], (*fields)[3], (*fields)[4], (*fields)[5], {}});
    } else if ((kind == "failure" || kind == "skipped") && fields->size() == 3 && !records.empty()) {
      records.back().parts.push_back(TestPart{kind == "failure", (*fields)[1], (*fields)[2]});
    } else if (kind == "end" && fields->size() == 2 && (*fields)[1] == std::to_string(records.size()) &&
               text.empty()) {
      return records;
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

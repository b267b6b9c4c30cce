/*
 * Reads the manifest line by line and stops at the first line that breaks a rule. A line's
 * characters are checked first, then it is split at its tabs, and its name, time limit and program
 * are checked in that order before the entry is kept. Names already taken are remembered in the
 * form in which Windows compares folder names, so no two entries share a folder. A refusal starts
 * from a fresh outcome, so the caller gets either the whole list or an error with no entries.
 */
#include "selftest/manifest.h"

#include <cstddef>
#include <map>

#include "selftest/whole_number.h"

namespace {

constexpr unsigned kLongestTimeLimitS = 86400;

// Gives one field more than the line has tabs, empty fields included: "a<TAB><TAB>b" gives "a", ""
// and "b". An empty argument therefore survives, and a tab after the last field adds one.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t tab = line.find('\t', start);
    fields.emplace_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

bool IsNameCharacter(char unit) {
  return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9') ||
         unit == '_' || unit == '-' || unit == '.';
}

bool IsName(const std::string& name) {
  if (name.empty()) return false;
  for (const char unit : name) {
    if (!IsNameCharacter(unit)) return false;
  }
  return true;
}

std::string UpperCase(std::string text) {
  for (char& unit : text) {
    if (unit >= 'a' && unit <= 'z') unit = static_cast<char>(unit - 'a' + 'A');
  }
  return text;
}

// The name as Windows tells folders apart: without regard to case, and
// without the dots and blanks it drops from a name's end.
std::string FolderKey(const std::string& name) {
  // For names that ParseManifest passes in, only the upper-casing matters: NameProblem has already
  // refused blanks and a dot at the end.
  std::string key = UpperCase(name);
  while (!key.empty() && (key.back() == '.' || key.back() == ' ')) key.pop_back();
  return key;
}

// A name that the system takes for a device wherever it stands in a path,
// whatever follows its first dot ("NUL.txt" is NUL too).
bool IsDeviceName(const std::string& name) {
  // Without a dot, find gives npos and substr takes the whole name. "nul.txt" becomes "NUL" and is
  // refused, while "console" becomes "CONSOLE" and is not.
  const std::string base = UpperCase(name.substr(0, name.find('.')));
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (base == device) return true;
  }
  // The size is tested first, so base[3] exists. "com1" and "LPT9.log" match; "COM" and "COM10" do
  // not.
  return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '0' &&
         base[3] <= '9';
}

// Why the name cannot be a folder of its own in the scratch folder; empty
// when it can.
std::string NameProblem(const std::string& name) {
  // Refuses the empty name too, which the call of back() on the next line relies on.
  if (!IsName(name)) return "is not made of letters, digits, '_', '-' and '.'";
  if (name.back() == '.') return "ends with a dot, which the system drops from a folder's name";
  if (IsDeviceName(name)) return "is a device's name to the system";
  return std::string();
}

bool EndsWithExe(const std::string& name) {
  // Something must stand before the ending, so ".exe" alone is refused.
  if (name.size() <= 4) return false;
  std::string ending = name.substr(name.size() - 4);
  for (char& unit : ending) {
    if (unit >= 'A' && unit <= 'Z') unit = static_cast<char>(unit - 'A' + 'a');
  }
  return ending == ".exe";
}

bool IsBareProgramName(const std::string& program) {
  // Without a slash, backslash or colon the name cannot point to another folder or drive. A quote
  // is refused because CommandLine puts the program between quotes without escaping it.
  return EndsWithExe(program) && program.find_first_of("\\/:\"") == std::string::npos;
}

bool IsPrintableAscii(std::string_view line) {
  for (const char unit : line) {
    const auto code = static_cast<unsigned char>(unit);
    if (unit != '\t' && (code < 0x20 || code > 0x7E)) return false;
  }
  return true;
}

ManifestOutcome Refused(std::size_t line_number, const std::string& why) {
  ManifestOutcome outcome;
  outcome.error = "line " + std::to_string(line_number) + ": " + why;
  return outcome;
}

}  // namespace

ManifestOutcome ParseManifest(std::string_view text) {
  ManifestOutcome outcome;
  // Each name's folder key, and the name that took it.
  std::map<std::string, std::string> names;
  std::size_t line_number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // For a last line without a line feed this is one past the text's size, which ends the loop.
    start = end + 1;
    // Skipped lines are counted too, so that the number in an error is the line's place in the
    // text.
    ++line_number;
    // Lines may end in CR LF: a carriage return left in place would make a blank line count as
    // text and then be refused as unprintable.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Comment lines leave before the character check, so they may hold any bytes.
    if (line.empty() || line.front() == '#') continue;
    if (!IsPrintableAscii(line)) return Refused(line_number, "a character that is not printable ASCII");

    std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 3) {
      return Refused(line_number, "expected name, time limit and program, separated by tabs");
    }
    ManifestEntry entry;
    entry.name = fields[0];
    const std::string problem = NameProblem(entry.name);
    if (!problem.empty()) return Refused(line_number, "the name \"" + entry.name + "\" " + problem);
    // When the key is taken, emplace changes nothing and known points to the earlier entry. "Core"
    // after "core" shares the key "CORE" but differs in spelling, so it gets the second message.
    const auto [known, added] = names.emplace(FolderKey(entry.name), entry.name);
    if (!added) {
      return Refused(line_number, known->second == entry.name
                                      ? "the name " + entry.name + " comes twice"
                                      : "the name " + entry.name + " is " + known->second +
                                            " to the system, whose folder names ignore case");
    }
    entry.time_limit_s = WholeNumberUpTo(fields[1], kLongestTimeLimitS);
    if (entry.time_limit_s == 0) {
      return Refused(line_number, "the time limit \"" + fields[1] +
                                      "\" is not a whole number of seconds from 1 to " +
                                      std::to_string(kLongestTimeLimitS));
    }
    entry.program = fields[2];
    if (!IsBareProgramName(entry.program)) {
      return Refused(line_number, "the program \"" + entry.program + "\" is not a file name ending in .exe");
    }
    // The check for three fields above makes begin() + 3 valid; with exactly three the arguments
    // are empty.
    entry.arguments.assign(fields.begin() + 3, fields.end());
    outcome.entries.push_back(std::move(entry));
  }
  if (outcome.entries.empty()) {
    outcome.error = "no test program in it";
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

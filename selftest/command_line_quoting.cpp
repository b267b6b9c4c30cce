#include "selftest/command_line_quoting.h"

#include <cstddef>

std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char unit : argument) {
    if (unit == '\\') {
      ++backslashes;
      continue;
    }
    if (unit == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(unit);
  }
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  // The program's name is read up to the next quote, without escapes: it
  // is quoted always and holds no quote (a Windows path cannot).
  std::string line = "\"" + program + "\"";
  for (const std::string& argument : arguments) line += " " + QuoteArgument(argument);
  return line;
}

#pragma once

#include <string>
#include <vector>

// A program's command line for CreateProcessW, written so that the C
// run-time's reading of it (CommandLineToArgvW's rules) gives back exactly
// the program and the arguments: an argument with a blank, a tab or a quote,
// or an empty one, is put in quotes; a quote inside it is escaped with a
// backslash, and the backslashes right before a quote (or before the closing
// quote) are doubled.
std::string QuoteArgument(const std::string& argument);

// The quoted program path and the quoted arguments, separated by blanks.
std::string CommandLine(const std::string& program, const std::vector<std::string>& arguments);

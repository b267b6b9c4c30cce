/*
 * Counts and prints the results of checks, and parses the checker's command line. Each result goes
 * to print_ as one line at once, while the summary is built from the counters and so belongs after
 * the last check. Parsing runs from left to right and stops at the first bad argument with a
 * message in error; the help and version options only set flags, so a bad argument after them
 * still fails.
 */
#include "checker/check_report.h"

#include <cstdint>

namespace {

// Milliseconds up to a day: enough for any wait, and far from overflowing.
constexpr int32_t kLongestWaitMs = 86400000;

// Works by UTF-16 unit, so a character outside the basic plane, being a surrogate pair, becomes
// two question marks.
std::string Ascii(const std::u16string& text) {
  std::string ascii;
  for (char16_t unit : text) ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return ascii;
}

// Takes digits only, with no sign or space, and leaves value unchanged when it returns false.
bool ReadMilliseconds(const std::u16string& text, unsigned& value) {
  if (text.empty()) return false;
  int32_t number = 0;
  for (char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
    number = number * 10 + (unit - u'0');
    // Tested after each digit, so number is at most 86400000 before the next multiplication, and
    // 864000009 still fits an int32_t. The text 86400000 is accepted and 86400001 is not.
    if (number > kLongestWaitMs) return false;
  }
  value = static_cast<unsigned>(number);
  return true;
}

}  // namespace

void CheckReport::Pass(const std::string& rule, const std::string& seen) {
  ++passed_;
  print_("ok    " + rule + ": " + seen);
}

void CheckReport::Fail(const std::string& rule, const std::string& expected, const std::string& came,
                       const std::string& fix) {
  ++failed_;
  print_("FAIL  " + rule + ": expected " + expected + "; came: " + came + "; to fix: " + fix);
}

void CheckReport::Skip(const std::string& rule, const std::string& why) {
  ++skipped_;
  print_("skip  " + rule + ": " + why);
}

std::string CheckReport::Summary() const {
  std::string summary = "vqServerCheck: " + std::to_string(Checks()) + " checks, ";
  // Skipped checks do not count against this wording: they are only added in brackets at the end.
  if (failed_ == 0) {
    summary += "all passed";
  } else {
    summary += std::to_string(passed_) + " passed, " + std::to_string(failed_) + " failed";
  }
  if (skipped_ > 0) summary += " (" + std::to_string(skipped_) + " skipped)";
  return summary;
}

std::string CheckerUsage() {
  return "usage: vqServerCheck.exe [--expect-exit] [--idle-wait-ms N] [--reply-wait-ms N] [FOLDER]\n"
         "       vqServerCheck.exe --help | --version\n"
         "Starts FOLDER\\vqPipeServer.exe (default: this program's folder) as vqPipeClient starts it and\n"
         "checks it against the server contract, one line per check. Exit code 0 only when every check\n"
         "passed, 1 when one failed, 2 for bad usage.\n"
         "  --expect-exit      fail, not only report, when the server does not end after /COMMAND:EXIT;\n"
         "                     and check that a server without clients ends by itself\n"
         "  --idle-wait-ms N   with --expect-exit: how long to wait for a server without clients to end\n"
         "                     (default 5000)\n"
         "  --reply-wait-ms N  how long to wait for each reply (default 10000)\n"
         "  --help             this text\n"
         "  --version          the checker's version\n";
}

bool ParseCheckerArguments(const std::vector<std::u16string>& arguments, CheckerArguments& parsed,
                           std::string& error) {
  // Clears what an earlier parse left. After a false return parsed can be partly filled, so only
  // error is of use then.
  parsed = CheckerArguments();
  bool have_folder = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (argument == u"--help" || argument == u"-h" || argument == u"/?") {
      parsed.help = true;
    } else if (argument == u"--version") {
      parsed.version = true;
    } else if (argument == u"--expect-exit") {
      parsed.expect_exit = true;
    } else if (argument == u"--idle-wait-ms" || argument == u"--reply-wait-ms") {
      unsigned& target = argument == u"--idle-wait-ms" ? parsed.idle_wait_ms : parsed.reply_wait_ms;
      // The value is the next argument, so an option in last place fails in the same way as one
      // followed by text.
      if (i + 1 >= arguments.size() || !ReadMilliseconds(arguments[i + 1], target)) {
        error =
            Ascii(argument) + " needs a number of milliseconds from 0 to " + std::to_string(kLongestWaitMs);
        return false;
      }
      // Steps over the number, which would otherwise be taken for the folder.
      ++i;
    } else if (argument.size() > 1 && argument[0] == u'-' && argument[1] == u'-') {
      // Reached only by arguments with two dashes that matched no option above. One with a single
      // dash, such as -x, goes on and is taken as the folder.
      error = "unknown option " + Ascii(argument);
      return false;
    } else if (argument.empty()) {
      error = "the folder is empty; name the server's folder, or give none to check this program's own";
      return false;
    } else if (have_folder) {
      error = "only one folder can be checked at a time; " + Ascii(argument) + " is a second one";
      return false;
    } else {
      // The argument is not empty here, as that case was refused above, so back() is valid.
      parsed.folder = argument;
      // cmd's "C:\dir\" reaches the program as C:\dir" (the backslash
      // escapes the quote); no file name can hold a quote.
      if (parsed.folder.back() == u'"') parsed.folder.back() = u'\\';
      have_folder = true;
    }
  }
  return true;
}

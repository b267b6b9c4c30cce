#include "checker/check_report.h"

#include <cstdint>

#include "checker/checked_client.h"
#include "support/xml_text.h"

namespace {

// Milliseconds up to a day: enough for any wait, and far from overflowing.
constexpr int32_t kLongestWaitMs = 86400000;
// A shorter wait for a reply would fail a correct server whose answer the
// system delays on a busy machine.
constexpr int32_t kShortestReplyWaitMs = 500;
// The longest path the client reads its own from: a client whose path is
// longer cannot start a server beside it.
constexpr std::size_t kClientPathUnits = 260;

// Works by UTF-16 unit, so a character outside the basic plane, being a surrogate pair, becomes
// two question marks.
std::string Ascii(const std::u16string& text) {
  std::string ascii;
  for (char16_t unit : text) ascii.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return ascii;
}

bool ReadMilliseconds(const std::u16string& text, int32_t least, unsigned& value) {
  if (text.empty()) return false;
  int32_t number = 0;
  for (char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
    number = number * 10 + (unit - u'0');
    if (number > kLongestWaitMs) return false;
  }
  if (number < least) return false;
  value = static_cast<unsigned>(number);
  return true;
}

}  // namespace

void CheckReport::Pass(const std::string& rule, const std::string& seen) {
  ++passed_;
  entries_.push_back({Entry::Outcome::kPassed, rule, seen});
  print_("ok    " + rule + ": " + seen);
}

void CheckReport::Fail(const std::string& rule, const std::string& expected, const std::string& came,
                       const std::string& fix) {
  ++failed_;
  const std::string text = "expected " + expected + "; came: " + came + "; to fix: " + fix;
  entries_.push_back({Entry::Outcome::kFailed, rule, text});
  print_("FAIL  " + rule + ": " + text);
}

void CheckReport::Skip(const std::string& rule, const std::string& why) {
  ++skipped_;
  entries_.push_back({Entry::Outcome::kSkipped, rule, why});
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
  return "usage: vqServerCheck.exe [--expect-exit] [--idle-wait-ms N] [--reply-wait-ms N] "
         "[--exit-wait-ms N] [--junit FILE] [FOLDER]\n"
         "       vqServerCheck.exe --help | --version\n"
         "Starts FOLDER\\vqPipeServer.exe (default: this program's folder) as vqPipeClient starts it and\n"
         "checks it against the server contract, one line per check. Exit code 0 only when every check\n"
         "passed, 1 when one failed, 2 for bad usage (nothing is checked then).\n"
         "  --expect-exit      fail, not only report, when the server does not end after /COMMAND:EXIT;\n"
         "                     and check that a server without clients ends by itself\n"
         "  --idle-wait-ms N   with --expect-exit: how long to wait for a server without clients to end\n"
         "                     (default 5000)\n"
         "  --reply-wait-ms N  how long to wait for each reply (default 10000, at least 500)\n"
         "  --exit-wait-ms N   how long to wait for the server to end after the reply to /COMMAND:EXIT\n"
         "                     (default 5000)\n"
         "  --junit FILE       also write the checks to FILE as JUnit XML, one test case per rule\n"
         "  --help             this text\n"
         "  --version          the checker's version\n";
}

bool ParseCheckerArguments(const std::vector<std::u16string>& arguments, CheckerArguments& parsed,
                           std::string& error) {
  parsed = CheckerArguments();
  bool have_folder = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::u16string& argument = arguments[i];
    if (argument == u"--help" || argument == u"-h" || argument == u"/?") {
      parsed.help = true;
    } else if (argument == u"--version") {
      parsed.version = true;
    } else if (argument == u"--junit") {
      if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
        error = "--junit needs the name of the file to write";
        return false;
      }
      parsed.junit_file = arguments[++i];
    } else if (argument == u"--expect-exit") {
      parsed.expect_exit = true;
    } else if (argument == u"--idle-wait-ms" || argument == u"--reply-wait-ms" ||
               argument == u"--exit-wait-ms") {
      // Only the reply wait has a floor: when a server ends is its own
      // choice, which fails a check only with --expect-exit.
      const bool reply = argument == u"--reply-wait-ms";
      unsigned& target = reply                           ? parsed.reply_wait_ms
                         : argument == u"--idle-wait-ms" ? parsed.idle_wait_ms
                                                         : parsed.exit_wait_ms;
      const int32_t least = reply ? kShortestReplyWaitMs : 0;
      if (i + 1 >= arguments.size() || !ReadMilliseconds(arguments[i + 1], least, target)) {
        error = Ascii(argument) + " needs a number of milliseconds from " + std::to_string(least) + " to " +
                std::to_string(kLongestWaitMs) +
                (reply ? ": a shorter wait fails a correct server whose reply a busy machine delays" : "");
        return false;
      }
      ++i;
    } else if (argument.size() > 1 && argument[0] == u'-' && argument[1] == u'-') {
      error = "unknown option " + Ascii(argument);
      return false;
    } else if (argument.empty()) {
      error = "the folder is empty; name the server's folder, or give none to check this program's own";
      return false;
    } else if (have_folder) {
      error = "only one folder can be checked at a time; " + Ascii(argument) + " is a second one";
      return false;
    } else {
      parsed.folder = argument;
      // cmd's "C:\dir\" reaches the program as C:\dir" (the backslash
      // escapes the quote); no file name can hold a quote.
      if (parsed.folder.back() == u'"') parsed.folder.back() = u'\\';
      have_folder = true;
    }
  }
  return true;
}

std::string RefuseFolder(const std::u16string& folder) {
  std::size_t client = folder.size() + sizeof(kClientProgramName) / sizeof(char16_t) - 1;
  if (folder.empty() || (folder.back() != u'\\' && folder.back() != u'/')) ++client;
  if (client < kClientPathUnits) return std::string();
  return "the folder is " + std::to_string(folder.size()) + " units long, and the client's path in it " +
         std::to_string(client) + ": from a path of " + std::to_string(kClientPathUnits) +
         " units or more the client cannot start a server (it ends with -10); check a folder with a shorter "
         "path";
}

std::string JunitXml(const CheckReport& report) {
  int failures = 0;
  int skipped = 0;
  std::string cases;
  for (const CheckReport::Entry& entry : report.Entries()) {
    cases += "    <testcase classname=\"vqServerCheck\" name=\"" + XmlEscaped(entry.rule) + "\"";
    const std::string text = XmlEscaped(entry.text);
    switch (entry.outcome) {
      case CheckReport::Entry::Outcome::kPassed:
        cases += "><system-out>" + text + "</system-out></testcase>\n";
        break;
      case CheckReport::Entry::Outcome::kFailed:
        ++failures;
        cases += "><failure message=\"" + text + "\">";
        cases += text + "</failure></testcase>\n";
        break;
      case CheckReport::Entry::Outcome::kSkipped:
        ++skipped;
        cases += "><skipped message=\"" + text + "\"/></testcase>\n";
        break;
    }
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n  <testsuite name=\"vqServerCheck\" "
         "tests=\"" +
         std::to_string(report.Entries().size()) + "\" failures=\"" + std::to_string(failures) +
         "\" errors=\"0\" skipped=\"" + std::to_string(skipped) + "\">\n" + cases +
         "  </testsuite>\n</testsuites>\n";
}

#pragma once

#include <functional>
#include <string>
#include <vector>

// The checker's report: one line per check, as it is decided, and a summary.
// A passing line says what was seen; a failing one what the contract
// expects, what came instead and what to change in the server; a skipped one
// why the check was not made.
class CheckReport {
 public:
  using Printer = std::function<void(const std::string& line)>;
  explicit CheckReport(Printer print) : print_(std::move(print)) {}

  // "ok    <rule>: <seen>"
  void Pass(const std::string& rule, const std::string& seen);
  // "FAIL  <rule>: expected <expected>; came: <came>; to fix: <fix>"
  void Fail(const std::string& rule, const std::string& expected, const std::string& came,
            const std::string& fix);
  // "skip  <rule>: <why>"; not counted as a check.
  void Skip(const std::string& rule, const std::string& why);

  // Every line so far, as the JUnit file gives it.
  struct Entry {
    enum class Outcome { kPassed, kFailed, kSkipped } outcome;
    std::string rule;
    std::string text;  // what was seen; for a failure "expected ...; came: ...; to fix: ..."
  };
  const std::vector<Entry>& Entries() const { return entries_; }

  int Checks() const { return passed_ + failed_; }
  int Failed() const { return failed_; }
  // "vqServerCheck: <n> checks, <p> passed, <f> failed" (or "all passed"),
  // then " (<s> skipped)" when checks were skipped.
  std::string Summary() const;
  // 0 only when every check passed and there was at least one.
  int ExitCode() const { return failed_ == 0 && passed_ > 0 ? 0 : 1; }

 private:
  Printer print_;
  std::vector<Entry> entries_;
  int passed_ = 0;
  int failed_ = 0;
  int skipped_ = 0;
};

// What the checker was asked to do.
struct CheckerArguments {
  // The folder of the server to check; empty: the checker's own folder.
  std::u16string folder;
  // Fail, not only report, when the server does not end after EXIT; and
  // wait, after a client, for a server to end by itself (only then).
  bool expect_exit = false;
  // How long to wait, without a client, for the server to end by itself.
  unsigned idle_wait_ms = 5000;
  // How long to wait for each reply.
  unsigned reply_wait_ms = 10000;
  // How long to wait, after the reply to EXIT was read, for the server to end.
  unsigned exit_wait_ms = 5000;
  // Where to write the checks as a JUnit XML file; empty: nowhere.
  std::u16string junit_file;
  // Print the usage, or the version, and check nothing.
  bool help = false;
  bool version = false;
};

// The usage text.
std::string CheckerUsage();

// Reads the arguments after the program's name. --help (-h, /?) and
// --version may stand anywhere. False, with error saying which argument is
// wrong, for an unknown option, a missing or bad number (a reply wait below
// 500 ms among them), an empty folder or a second folder.
bool ParseCheckerArguments(const std::vector<std::u16string>& arguments, CheckerArguments& parsed,
                           std::string& error);

// Why no server can be checked in folder (whole, as the start would use
// it), or empty: a client there would have a path of 260 units or more,
// from which it cannot start a server.
std::string RefuseFolder(const std::u16string& folder);

// The checks of report as a JUnit XML document: one test suite
// "vqServerCheck", one test case per line, a failure with its text as the
// message, a skipped check as skipped.
std::string JunitXml(const CheckReport& report);

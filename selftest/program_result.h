#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "selftest/manifest.h"

// What became of one test program's run: its test cases, read from the
// results file that it wrote (selftest/test_results.h), or, when the program
// hung, crashed or wrote none, one failed case that says so.

enum class CaseStatus { kPassed, kFailed, kSkipped };

struct CaseResult {
  // GoogleTest's test suite and test name.
  std::string suite;
  std::string name;
  // Seconds, as GoogleTest gives them ("0.012").
  std::string time_s;
  CaseStatus status = CaseStatus::kPassed;
  // For a failed or skipped case: its first line of explanation, and all of it.
  std::string message;
  std::string detail;
};

// How much of a program's output the runner keeps, from its end: the
// report and the JUnit file each carry this much at most, and no more of it
// is ever read.
inline constexpr std::size_t kOutputTailBytes = 64000;
// A program that has printed more than this is ended as one that floods its
// output: nothing that a test program should print comes near it, and the
// file it fills lies in the user's temporary folder.
inline constexpr uint64_t kMostOutputBytes = 16u << 20;

// How the program's process ended, as the runner saw it.
struct ProgramEnd {
  enum class Kind { kExited, kTimedOut, kFlooded, kNotStarted };
  Kind kind = Kind::kExited;
  uint32_t exit_code = 0;
  // Why it could not be started (a system error code).
  uint32_t system_error = 0;
  uint64_t elapsed_ms = 0;
  // How many bytes it printed, of which the runner read only the end; 0
  // when the runner read all of it.
  uint64_t output_bytes = 0;
  // The programs of the processes it left running, which the runner ended.
  std::vector<std::string> processes_ended;
  // Anything the runner has to say about the run (e.g. that it ran outside a job).
  std::string note;
};

enum class ProgramStatus { kPassed, kFailed, kHung, kFlooded, kCrashed, kNotStarted, kNoResults };

struct ProgramResult {
  std::string name;
  ProgramStatus status = ProgramStatus::kPassed;
  std::vector<CaseResult> cases;
  ProgramEnd end;
  // What the program printed: its last kOutputTailBytes at most, after a
  // line that says how much was left out.
  std::string output;

  std::size_t Count(CaseStatus status) const;
};

// The result of entry's run. results is the results file it wrote, if any;
// output is what it printed, or the end of it (end.output_bytes says):
// - not started: one failed case that says why;
// - ended at its time limit: one failed case "did not end within N s";
// - ended for printing too much: one failed case "printed more than N MiB";
// - no whole results file: one failed case with the exit code (an exception
//   code such as 0xC0000005 counts as a crash);
// - results read: its cases; a failed case is added when the exit code is not 0
//   though no case failed, and when GoogleTest ran no test at all.
ProgramResult ReadProgramResult(const ManifestEntry& entry, const ProgramEnd& end,
                                const std::optional<std::string>& results, const std::string& output);

// "exit code 1", "exception 0xC0000005", as the report gives an exit code.
std::string DescribeExitCode(uint32_t exit_code);

// The last at most max_bytes of output, cut at a line start, with a line
// saying how much was left out.
std::string TailOfOutput(std::string_view output, std::size_t max_bytes);

// The same of an output of whole_bytes of which end holds the last bytes
// (all of them when end.size() == whole_bytes).
std::string TailOfOutputEnd(std::string_view end, uint64_t whole_bytes);

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What vqSelfTest's run needs of the system, so that the run itself (which
// program starts when, which is ended at its limit, what each result is) is
// portable and driven by a fake in its tests. Paths are UTF-8 texts in the
// system's own form.

// One test program to start.
struct ProgramLaunch {
  // The program's whole path, and its arguments.
  std::string program_path;
  std::vector<std::string> arguments;
  // Where it writes its results: the variable kResultsFileVariable
  // (selftest/test_results.h) in its environment names this file.
  std::string results_file;
  // Its current directory, and the folder that its TMP and TEMP name (both
  // exist, both end with a backslash).
  std::string work_folder;
  std::string temp_folder;
  // Where its standard output and error go.
  std::string output_file;
};

struct LaunchOutcome {
  bool started = false;
  // A number for this run, given back by WaitForAnyEnd.
  int run = -1;
  uint32_t system_error = 0;
};

struct FinishOutcome {
  uint32_t exit_code = 0;
  // The programs (file names) of the processes it left running, now ended.
  std::vector<std::string> processes_ended;
  std::string note;
};

// The end of a file: its last bytes, and the size of the whole file.
struct FileEnd {
  std::string bytes;
  uint64_t whole_bytes = 0;
};

class SelfTestPlatform {
 public:
  virtual ~SelfTestPlatform() = default;

  // Starts the program in a job of its own that ends with it.
  virtual LaunchOutcome Launch(const ProgramLaunch& launch) = 0;
  // Waits up to timeout_ms for one of the programs launched and not yet
  // finished to end: its run, or -1 when none ended in that time.
  virtual int WaitForAnyEnd(uint32_t timeout_ms) = 0;
  // Done with run, which has ended or, with at_limit, is ended now: ends
  // whatever it left running and gives its exit code.
  virtual FinishOutcome Finish(int run, bool at_limit) = 0;

  virtual uint64_t NowMs() = 0;
  // Makes the folder (its parent exists). False when it cannot.
  virtual bool MakeFolder(const std::string& path) = 0;
  // The file's whole content; nothing when it cannot be read or holds
  // more than most_bytes.
  virtual std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t most_bytes) = 0;
  // The last at most most_bytes of the file, never more of it; nothing when
  // it cannot be read.
  virtual std::optional<FileEnd> ReadFileEnd(const std::string& path, std::size_t most_bytes) = 0;
  // The file's size in bytes; 0 when the system cannot tell.
  virtual uint64_t FileBytes(const std::string& path) = 0;
  // One line of the run's progress, for the console.
  virtual void Print(std::string_view line) = 0;
};

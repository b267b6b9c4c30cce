#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reference/run/load_arguments.h"

// vq_run's own exit codes, as its help text and the integrator's pages give them.
inline constexpr int kRunDone = 0;  // the program ran and ended; a query was answered
inline constexpr int kRunNoServer = 1;
inline constexpr int kRunServerNotOpened = 2;
inline constexpr int kRunServerUnconfirmed = 3;
inline constexpr int kRunTimedOut = 124;
inline constexpr int kRunBadUsage = 125;
inline constexpr int kRunCannotStart = 126;
inline constexpr int kRunNotFound = 127;

inline constexpr uint32_t kRunDefaultTimeoutMs = 60000;

// What vq_run was asked to do.
enum class RunMode { kRun, kCode, kSession, kLoad, kHelp, kVersion };

struct RunArguments {
  RunMode mode = RunMode::kRun;
  // kRun: the program and its arguments, and how to run it.
  std::vector<std::u16string> program;
  std::u16string directory;  // empty: vq_run's own current directory
  uint32_t timeout_ms = kRunDefaultTimeoutMs;
  bool explain = false;
  // kCode: the exit code to explain, and whose it is.
  uint32_t code = 0;
  bool terminator = false;
  // kSession: the session value as given.
  std::u16string session;
  // kLoad: what to run (--load, always the first argument).
  LoadSettings load;
};

// The usage lines, each ending with a line feed (printed after a usage error).
std::string RunUsage();
// The whole help text: the usage, what each form does and the exit codes.
std::string RunHelp();

// Reads the arguments after the program's name. --load, as the first,
// makes the rest --load's (ParseLoadArguments). Otherwise options come before the
// program to run; "--" ends them, and everything from the program on is
// passed to it. --help (-h, /?) anywhere among the options asks for the
// help. False, with error saying what is wrong, for an unknown option, an
// option without its value, a bad number, forms that exclude each other, or
// nothing to do.
bool ParseRunArguments(const std::vector<std::u16string>& arguments, RunArguments& parsed,
                       std::string& error);

// An exit code in decimal (signed, or unsigned up to 4294967295) or in hex
// (0x...); false for anything else.
bool ReadExitCode(const std::u16string& text, uint32_t& code);

// Whether the program's file name, without its folder, is vqKillPID.exe (or
// vqKillPID), in any case: its exit code is then read as vqKillPID's.
bool IsTerminatorProgram(const std::u16string& program);

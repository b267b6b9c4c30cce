#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reference/run/load_arguments.h"
#include "reference/run/load_platform.h"

// How one call ended.
enum class CallEnd {
  kExited,      // the client ended by itself: exit_code and ms hold
  kCallLimit,   // ended after call_timeout_ms
  kRunLimit,    // ended when the run's time-out came
  kNotStarted,  // its process could not be created (system_error)
  kNotRun,      // not started, because the run ended before its round
};

struct CallRecord {
  uint32_t round = 0;
  uint32_t client = 0;
  uint32_t session = 0;
  CallEnd end = CallEnd::kNotRun;
  uint32_t exit_code = 0;
  double ms = 0;  // from its release to its end
  uint32_t system_error = 0;
};

enum class LoadStop {
  kDone,         // every round ran
  kRunLimit,     // the run's time-out ended it
  kCannotStart,  // a client's process could not be created; nothing more was started
};

struct LoadResult {
  LoadStop stop = LoadStop::kDone;
  uint32_t system_error = 0;      // kCannotStart: CreateProcessW's
  std::vector<CallRecord> calls;  // one per call of every round, in call order
};

// The client's command line: its path, then /SESSION_ID:<session>, then the
// options, each quoted only where it must be to stay one token (empty, or
// holding a blank or a tab), with nothing escaped: the client gives
// backslashes and quotes no escaping meaning.
std::u16string ClientCommandLine(const std::u16string& program, const std::u16string& session,
                                 const std::vector<std::u16string>& options);
// Appends argument to command_line, after a blank unless it is the first,
// quoted as ClientCommandLine says.
void AppendArgument(std::u16string& command_line, const std::u16string& argument);

// Runs the rounds: in each, creates every client held, then releases them
// one right after another, and waits until each has ended or been ended at
// its limit; the next round begins when the last one has. A client that
// cannot be created stops the run: the clients of its round are ended and
// no more are started.
LoadResult RunLoad(const LoadSettings& settings, const std::u16string& program, LoadPlatform& platform);

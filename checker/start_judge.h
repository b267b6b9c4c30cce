#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "checker/check_report.h"
#include "checker/end_advice.h"
#include "protocol/server_start.h"

// The judgement of a server's start, of the appearance of its pipe and of a
// second server started beside it, made from what the checker's Windows
// half recorded.

// The line of a check that could not be made because one before it failed.
extern const char kNotChecked[];
extern const char kSeeAbove[];

// The looks for a server's pipe after its start.
struct PipeWait {
  bool appeared = false;
  bool within_schedule = false;       // in time for one of the client's 20 calls
  long long client_finds_it_ms = -1;  // the time of the client's first call that finds it
  bool process_ended = false;
  uint32_t exit_code = 0;
  uint64_t elapsed_ms = 0;  // from the start to the look that found it
};

struct StartRecord {
  std::u16string folder;
  // As the client would make it; no application path when the folder is
  // not absolute, and then not tried.
  ServerStart start;
  std::u16string pipe;
  bool created = false;
  uint32_t create_error = 0;  // of CreateProcessW
  // The process, looked at without a wait right after its start.
  ProcessEnd at_start;
  // Made only when the process was still running then.
  PipeWait wait;
};

// Reports kRuleStart as soon as the start is known, and kRulePipeInTime
// as not checked when the server is not running.
void JudgeStart(const StartRecord& record, CheckReport& report);
// Reports kRulePipeInTime from the record's wait, for a server that was
// running.
void JudgePipeInTime(const StartRecord& record, CheckReport& report);

// Reports every rule that needs a running server with a pipe as not
// checked, so that none is taken for passed.
void JudgeWithoutServer(CheckReport& report);

// From its start, how long a second server of the session may take to end,
// beyond the time the first took to make its pipe (the second finds the
// pipe taken only when it tries to make its own).
inline constexpr uint64_t kSecondServerEndMs = 3000;

// A second server of the session, started while the first served, as a
// client that found no pipe would start it.
struct SecondServerRecord {
  // The first, looked at without a wait once the clients were over.
  ProcessEnd first;
  bool created = false;
  uint32_t create_error = 0;  // of CreateProcessW
  uint32_t process_id = 0;
  // Waited for (only when the first still ran and the second started) up
  // to the first's time to make its pipe and kSecondServerEndMs more from
  // the second's start, which after_ms is measured from.
  ProcessEnd second;
};

// Reports kRuleSecondServer: the second must end by itself in time and not
// be among the processes that served clients (serving).
void JudgeSecondServer(const SecondServerRecord& record, const std::set<uint32_t>& serving,
                       CheckReport& report);

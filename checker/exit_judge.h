#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checker/check_report.h"
#include "checker/end_advice.h"
#include "checker/exchange.h"

// The judgement of the rules on how a server ends after /COMMAND:EXIT,
// made from what the checker's Windows half recorded, so that each verdict
// can be tested on records alone.

struct ExitRecord {
  // The server had ended before EXIT could be asked for.
  ProcessEnd before;
  // A client connected before EXIT and wrote its request only after the
  // EXIT client had gone and hold_ms more (not tried on a pipe of one
  // instance, which the EXIT client needs).
  bool with_early_client = false;
  bool early_connected = false;
  uint32_t hold_ms = 0;
  Exchange early;
  // The server's end while the early client was held.
  ProcessEnd under_early;
  Exchange exit;
  // The clients after the reply to EXIT, the first while the EXIT client
  // still held its end.
  std::vector<Exchange> late;
  // The bounded wait for the end, from the EXIT client's close; made only
  // when EXIT was answered.
  ProcessEnd after_exit;
};

// Reports kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd and
// kRuleExit.
void JudgeExit(const ExitRecord& record, const CheckerArguments& arguments, CheckReport& report);

// A fresh server of a session of its own, started to see whether it ends
// by itself after one client.
struct IdleRecord {
  std::u16string session;
  bool with_pipe = false;  // it started and made its pipe
  // Waited for up to the idle wait, from the end of its client.
  ProcessEnd end;
};

// Reports kRuleIdle; skipped without --expect-exit, when no server is
// started for it.
void JudgeIdle(const IdleRecord& record, const CheckerArguments& arguments, CheckReport& report);

// Reports under rule whether the server ended (a pass when it did; a
// failure only with --expect-exit), in situation.
void JudgeEnd(const char* rule, const ProcessEnd& end, const std::string& situation, const std::string& fix,
              const CheckerArguments& arguments, CheckReport& report);

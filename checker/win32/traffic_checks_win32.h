#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

#include "checker/check_report.h"

// The checks of a running server under the traffic of many clients (what
// checker/traffic_judge.h judges): this half makes the traffic and records
// what each client met.

struct TrafficPlan {
  std::wstring pipe;
  // The server that was started, and every process the checker started.
  HANDLE server = nullptr;
  const std::set<uint32_t>* own_servers = nullptr;
  DWORD reply_wait_ms = 10000;
  // The instances the pipe reports (255 when unlimited).
  DWORD max_instances = 1;
};

// Reports kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSlowReader,
// kRuleHangUp and kRulePipeNeverMissing, in that order. Gives the processes
// that served the clients.
std::set<uint32_t> RunTrafficChecks(const TrafficPlan& plan, CheckReport& report);

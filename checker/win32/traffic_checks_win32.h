#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "checker/check_report.h"

// The checks of a running server under the traffic of many clients: bursts
// one after another and at once, a client that reads its reply late while
// the others come and go, clients that hang up without a request, and a
// watch, throughout, for a moment in which the pipe is missing, and rounds
// in which every instance is taken and let go at once.

struct TrafficPlan {
  std::wstring pipe;
  // The server that was started, and every process the checker started.
  HANDLE server = nullptr;
  const std::set<DWORD>* own_servers = nullptr;
  DWORD reply_wait_ms = 10000;
  // The instances the pipe reports (255 when unlimited).
  DWORD max_instances = 1;
};

// Reports kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSlowReader,
// kRuleHangUp and kRulePipeNeverMissing, in that order. Gives the processes
// that served the clients.
std::set<DWORD> RunTrafficChecks(const TrafficPlan& plan, CheckReport& report);

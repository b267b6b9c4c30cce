#pragma once

#include <cstdint>
#include <set>

#include "checker/check_report.h"
#include "checker/end_advice.h"
#include "checker/exchange.h"

// The judgement of a running server under the traffic of many clients,
// made from what the checker's Windows half recorded: bursts one after
// another and at once, a client that reads its reply late while the others
// come and go, clients that hang up without a request, and a watch,
// throughout, for a moment in which the pipe is missing, and rounds in
// which every instance is taken and let go at once.

inline constexpr int kBackToBackClients = 20;
inline constexpr int kConcurrentThreads = 4;
inline constexpr int kClientsPerThread = 5;
inline constexpr int kConcurrentClients = kConcurrentThreads * kClientsPerThread;
inline constexpr int kBurstClients = kBackToBackClients + kConcurrentClients;
// A client that reads its reply this long after sending its request.
inline constexpr uint32_t kSlowReaderMs = 300;
// A server that closes each instance after its client and creates a new
// one leaves the pipe missing between the two only for a moment, and only
// when it has no other instance then. So each round takes every instance
// at once and lets them all go together, and looks for the pipe as fast as
// the system answers until one listens again. A round that meets such a
// moment only 1 time in 5 still misses it in all of 64 rounds less than
// once in a million (0.8^64 = 6e-7).
inline constexpr int kReleaseRounds = 64;

// What a group of clients met.
struct ClientGroup {
  int clients = 0;
  int failures = 0;
  int found_no_pipe = 0;
  // The first client that was not what it should be, and its number.
  Exchange first_failure;
  int first_failure_number = 0;
  Exchange last;
  std::set<uint32_t> server_process_ids;

  // Counts exchange in; good says whether it was what it should be.
  void Add(const Exchange& exchange, bool good);
  bool AllGood() const { return failures == 0; }
};

struct TrafficRecord {
  ClientGroup bursts;          // each client to be Served
  ClientGroup slow;            // the late reader, to be Replied
  ClientGroup after_slow;      // the next client, to be Replied
  ClientGroup hang_ups;        // each to be kHungUp
  ClientGroup after_hang_ups;  // the next client, to be Replied
  // The rounds in which every instance was taken and let go at once: those
  // that ran to the end, those that found the pipe missing, and the
  // clients they opened.
  int rounds = 0;
  int rounds_missing = 0;
  int release_clients = 0;
  // The watch's looks for the pipe, and those that found it missing.
  int looks = 0;
  int looks_missing = 0;
  // The server, looked at without a wait once the traffic was over.
  ProcessEnd server;
};

// Reports kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSlowReader,
// kRuleHangUp and kRulePipeNeverMissing, in that order.
void JudgeTraffic(const TrafficRecord& record, uint32_t reply_wait_ms, CheckReport& report);

// The processes that served the record's clients.
std::set<uint32_t> ServingProcesses(const TrafficRecord& record);

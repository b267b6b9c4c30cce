#include "checker/win32/traffic_checks_win32.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "checker/check_rules.h"
#include "checker/checked_client.h"
#include "checker/end_advice.h"
#include "checker/win32/check_helpers_win32.h"
#include "checker/win32/pipe_watch_win32.h"
#include "checker/win32/server_probe_win32.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/reply.h"
#include "protocol/request.h"

using vq::BeginsWithDecimalNumber;
using vq::kCommandNoOp;

namespace {

constexpr int kBackToBackClients = 20;
constexpr int kConcurrentThreads = 4;
constexpr int kClientsPerThread = 5;
constexpr int kBurstClients = kBackToBackClients + kConcurrentThreads * kClientsPerThread;
// A client that reads its reply this long after sending its request.
constexpr DWORD kSlowReaderMs = 300;
// More clients hang up than the server has instances, up to this many.
constexpr DWORD kMostHangUps = 16;
// A server that closes each instance after its client and creates a new
// one leaves the pipe missing between the two only for a moment, and only
// when it has no other instance then. So each round takes every instance
// at once and lets them all go together, and looks for the pipe as fast as
// the system answers until one listens again. A round that meets such a
// moment only 1 time in 5 still misses it in all of 64 rounds less than
// once in a million (0.8^64 = 6e-7).
constexpr int kReleaseRounds = 64;
constexpr int kMostHeld = 32;
// A round gives up when no instance listens again within this.
constexpr ULONGLONG kRelistenMs = 2000;

// A reply that the client reads as the server's number.
bool Served(const Exchange& exchange) {
  return exchange.end == ExchangeEnd::kReplied && BeginsWithDecimalNumber(exchange.reply);
}

// A reply, whatever its text: what the rules on delivery ask.
bool Replied(const Exchange& exchange) { return exchange.end == ExchangeEnd::kReplied; }

// What a group of clients met, counted from any number of threads.
class Tally {
 public:
  // Counts exchange in; good says whether it was what it should be. The
  // first that was not is kept to be reported.
  void Add(const Exchange& exchange, bool good) {
    const std::lock_guard<std::mutex> guard(lock_);
    ++clients_;
    last_ = exchange;
    if (exchange.server_process_id != 0) server_process_ids_.insert(exchange.server_process_id);
    if (exchange.saw_no_pipe) ++found_no_pipe_;
    if (!good && failures_++ == 0) {
      first_failure_ = exchange;
      first_failure_number_ = clients_;
    }
  }
  bool AllGood() const { return failures_ == 0; }
  int Clients() const { return clients_; }
  int FoundNoPipe() const { return found_no_pipe_; }
  const Exchange& FirstFailure() const { return first_failure_; }
  const Exchange& Last() const { return last_; }
  int FirstFailureNumber() const { return first_failure_number_; }
  const std::set<DWORD>& ServerProcessIds() const { return server_process_ids_; }

 private:
  std::mutex lock_;
  int clients_ = 0;
  int failures_ = 0;
  int found_no_pipe_ = 0;
  Exchange first_failure_;
  int first_failure_number_ = 0;
  Exchange last_;
  std::set<DWORD> server_process_ids_;
};

class Traffic {
 public:
  Traffic(const TrafficPlan& plan, CheckReport& report)
      : plan_(plan), report_(report), no_op_(EncodeRequestMessage(CommandRequestText(kCommandNoOp))) {}

  std::set<DWORD> Run() {
    PipeWatch watch(plan_.pipe);
    // The slow reader waits for its reply while the bursts come and go.
    std::thread slow([this] { Record(slow_, Send(kSlowReaderMs), Replied); });
    std::vector<std::thread> concurrent;
    for (int t = 0; t < kConcurrentThreads; ++t)
      concurrent.emplace_back([this] { Burst(kClientsPerThread); });
    Burst(kBackToBackClients);
    for (std::thread& thread : concurrent) thread.join();
    slow.join();
    Record(after_slow_, Send(0), Replied);

    const DWORD hang_ups = std::min(plan_.max_instances, kMostHangUps) + 1;
    for (DWORD i = 0; i < hang_ups; ++i) {
      ExchangeOptions options = Options(0);
      options.hang_up = true;
      const Exchange exchange = ExchangeMessage(plan_.pipe, no_op_, options);
      hang_ups_.Add(exchange, exchange.end == ExchangeEnd::kHungUp);
      if (exchange.end != ExchangeEnd::kHungUp) break;
    }
    Record(after_hang_ups_, Send(0), Replied);
    const int rounds_missing = ReleaseRounds();
    const int missing = watch.Stop();

    ReportBursts();
    ReportSlowReader();
    ReportHangUps();
    ReportNeverMissing(missing, watch.Looks(), rounds_missing);
    std::set<DWORD> servers;
    for (const Tally* tally : {&bursts_, &slow_, &after_slow_, &hang_ups_, &after_hang_ups_}) {
      servers.insert(tally->ServerProcessIds().begin(), tally->ServerProcessIds().end());
    }
    return servers;
  }

 private:
  ExchangeOptions Options(DWORD read_delay_ms) const {
    ExchangeOptions options;
    options.reply_wait_ms = plan_.reply_wait_ms;
    options.own_servers = plan_.own_servers;
    options.read_delay_ms = read_delay_ms;
    return options;
  }
  Exchange Send(DWORD read_delay_ms) const {
    return ExchangeMessage(plan_.pipe, no_op_, Options(read_delay_ms));
  }
  static void Record(Tally& tally, const Exchange& exchange, bool (*good)(const Exchange&) = Served) {
    tally.Add(exchange, good(exchange));
  }

  // Clients one after another, each as soon as the one before has closed;
  // the first that is not served ends the burst.
  void Burst(int clients) {
    for (int i = 0; i < clients; ++i) {
      const Exchange exchange = Send(0);
      Record(bursts_, exchange);
      if (!Served(exchange)) return;
    }
  }

  UniqueHandle Open(DWORD& error) const {
    UniqueHandle pipe(win32.CreateFileW(plan_.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                        nullptr));
    error = pipe ? ERROR_SUCCESS : win32.GetLastError();
    return pipe;
  }

  // The rounds in which every instance is taken and let go at once; how
  // many of them found the pipe missing. Each round's clients hang up
  // without a request.
  int ReleaseRounds() {
    int missing = 0;
    for (int round = 0; round < kReleaseRounds; ++round) {
      std::vector<UniqueHandle> held;
      DWORD error = ERROR_SUCCESS;
      while (held.size() < static_cast<std::size_t>(kMostHeld)) {
        UniqueHandle pipe = Open(error);
        if (!pipe) break;
        held.push_back(std::move(pipe));
      }
      release_clients_ += static_cast<int>(held.size());
      if (error == ERROR_FILE_NOT_FOUND) {
        ++missing;
        continue;
      }
      held.clear();
      const ULONGLONG released = win32.GetTickCount64();
      for (;;) {
        const UniqueHandle pipe = Open(error);
        if (pipe) break;
        if (error == ERROR_FILE_NOT_FOUND) {
          ++missing;
          break;
        }
        if (error != ERROR_PIPE_BUSY || win32.GetTickCount64() - released > kRelistenMs) break;
      }
      ++release_clients_;
      ++rounds_;
    }
    return missing;
  }

  // How the server's end, when it has ended, explains what a client met.
  // The traffic is over by now: no wait for an end.
  bool ServerEnded(EndAdvice& advice) const {
    return EndedWith(plan_.server, EndMoment::kWhileServing, advice, 0);
  }

  std::string Met(const Tally& tally) const {
    EndAdvice end;
    const std::string met = DescribeExchange(tally.FirstFailure(), plan_.reply_wait_ms);
    return ServerEnded(end) ? met + "; the server had ended with " + end.seen : met;
  }
  // The fix for what a client met: the end's, when the server has ended.
  std::string Fix(const std::string& otherwise) const {
    EndAdvice end;
    return ServerEnded(end) ? end.fix : otherwise;
  }

  void ReportBursts() {
    if (bursts_.AllGood()) {
      report_.Pass(kRuleSeveralClients, Decimal(kBurstClients) + " NO_OP requests answered, " +
                                            Decimal(kBackToBackClients) + " one after another and " +
                                            Decimal(kConcurrentThreads) + " clients at a time for " +
                                            Decimal(kConcurrentThreads * kClientsPerThread));
      return;
    }
    report_.Fail(kRuleSeveralClients, "every client served with a reply that begins with a decimal number",
                 "client " + Decimal(bursts_.FirstFailureNumber()) + " of " + Decimal(kBurstClients) +
                     " got " + Met(bursts_),
                 Fix(AdviseOn(bursts_.FirstFailure())));
  }

  void ReportSlowReader() {
    const std::string late = "read " + Decimal(kSlowReaderMs) + " ms after the request";
    if (slow_.AllGood()) {
      report_.Pass(kRuleReplyBeforeDisconnect, DescribeExchange(slow_.Last(), plan_.reply_wait_ms) + ", " +
                                                   late + ", while the other clients came and went");
    } else {
      report_.Fail(kRuleReplyBeforeDisconnect,
                   "the reply still there for a client that reads it " + Decimal(kSlowReaderMs) +
                       " ms after the request",
                   Met(slow_),
                   Fix(slow_.FirstFailure().end == ExchangeEnd::kNotUtf16
                           ? std::string(kUtf16Advice)
                           : "write the reply, then wait until the client closes its end (a read fails with "
                             "ERROR_BROKEN_PIPE) or flush the pipe, and only then disconnect: "
                             "DisconnectNamedPipe throws "
                             "away a reply that has not been read"));
    }
    if (after_slow_.AllGood()) {
      report_.Pass(kRuleSlowReader, "the next client was served once the late reader had gone");
    } else {
      report_.Fail(
          kRuleSlowReader, "the next client served", "it got " + Met(after_slow_),
          Fix("when a client is slow to read its reply or to close, go on with the next client on the "
              "same instance (disconnect it and connect it again); never end the instance's thread or "
              "close the instance because of one client"));
    }
  }

  void ReportHangUps() {
    const std::string fix =
        Fix("when the read of a request fails (ERROR_BROKEN_PIPE: the client has gone), disconnect the "
            "instance and connect it again for the next client; never end its thread or close it");
    if (!hang_ups_.AllGood()) {
      report_.Fail(
          kRuleHangUp, "every client that connects taken by an instance",
          "client " + Decimal(hang_ups_.FirstFailureNumber()) + " that was to hang up got " + Met(hang_ups_),
          fix);
    } else if (!after_hang_ups_.AllGood()) {
      report_.Fail(
          kRuleHangUp, "the next client served",
          "after " + Decimal(hang_ups_.Clients()) + " clients hung up, the next got " + Met(after_hang_ups_),
          fix);
    } else {
      report_.Pass(kRuleHangUp, Decimal(hang_ups_.Clients()) +
                                    " clients connected and hung up one after another; the next was served");
    }
  }

  void ReportNeverMissing(int missing, int looks, int rounds_missing) {
    int clients_without_pipe = 0;
    int clients = release_clients_;
    for (const Tally* tally : {&bursts_, &slow_, &after_slow_, &hang_ups_, &after_hang_ups_}) {
      clients_without_pipe += tally->FoundNoPipe();
      clients += tally->Clients();
    }
    const std::string watched = Decimal(looks) + " looks while " + Decimal(clients) +
                                " clients came and went, and " + Decimal(rounds_) +
                                " rounds in which every instance was taken and let go at once";
    if (missing == 0 && clients_without_pipe == 0 && rounds_missing == 0) {
      report_.Pass(kRulePipeNeverMissing, "there at each of " + watched);
      return;
    }
    EndAdvice end;
    const std::string ended = ServerEnded(end) ? "; the server had ended with " + end.seen : std::string();
    report_.Fail(
        kRulePipeNeverMissing, "the pipe there whenever a client looks",
        "missing at " + Decimal(missing) + " of " + Decimal(looks) + " looks, for " +
            Decimal(clients_without_pipe) + " of " + Decimal(clients) + " clients and in " +
            Decimal(rounds_missing) + " of " + Decimal(kReleaseRounds) +
            " rounds in which every instance was taken and let go at once" + ended,
        Fix("keep every instance while the server runs: after a client, disconnect the instance "
            "(DisconnectNamedPipe) and connect it again (ConnectNamedPipe) instead of closing it and "
            "creating a new one; a client that finds no pipe starts another server"));
  }

  const TrafficPlan& plan_;
  CheckReport& report_;
  const std::vector<unsigned char> no_op_;
  Tally bursts_;
  Tally slow_;
  Tally after_slow_;
  Tally hang_ups_;
  Tally after_hang_ups_;
  int release_clients_ = 0;
  int rounds_ = 0;
};

}  // namespace

std::set<DWORD> RunTrafficChecks(const TrafficPlan& plan, CheckReport& report) {
  return Traffic(plan, report).Run();
}

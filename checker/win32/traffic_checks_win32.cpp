#include "checker/win32/traffic_checks_win32.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

#include "checker/checked_client.h"
#include "checker/traffic_judge.h"
#include "checker/win32/check_helpers_win32.h"
#include "checker/win32/pipe_watch_win32.h"
#include "checker/win32/server_probe_win32.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/request.h"

using vq::kCommandNoOp;

namespace {

// More clients hang up than the server has instances, up to this many.
constexpr DWORD kMostHangUps = 16;
constexpr int kMostHeld = 32;
// A round gives up when no instance listens again within this.
constexpr ULONGLONG kRelistenMs = 2000;

// A group of clients counted from any number of threads.
class Tally {
 public:
  void Add(const Exchange& exchange, bool good) {
    const std::lock_guard<std::mutex> guard(lock_);
    group_.Add(exchange, good);
  }
  // Once the threads that count are over.
  const ClientGroup& Group() const { return group_; }

 private:
  std::mutex lock_;
  ClientGroup group_;
};

// Makes the traffic and records what its clients met; judges nothing.
class Traffic {
 public:
  explicit Traffic(const TrafficPlan& plan)
      : plan_(plan), no_op_(EncodeRequestMessage(CommandRequestText(kCommandNoOp))) {}

  TrafficRecord Run() {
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
    ReleaseRounds();
    record_.looks_missing = watch.Stop();
    record_.looks = watch.Looks();
    // The traffic is over by now: no wait for an end.
    record_.server = LookAtEnd(plan_.server, 0, win32.GetTickCount64());
    record_.bursts = bursts_.Group();
    record_.slow = slow_.Group();
    record_.after_slow = after_slow_.Group();
    record_.hang_ups = hang_ups_.Group();
    record_.after_hang_ups = after_hang_ups_.Group();
    return record_;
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
      // Ends this burst alone; the other threads go on with theirs. After a failure the tally can
      // therefore hold fewer than 40 clients.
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

  // The rounds in which every instance is taken and let go at once. Each
  // round's clients hang up without a request.
  void ReleaseRounds() {
    for (int round = 0; round < kReleaseRounds; ++round) {
      std::vector<UniqueHandle> held;
      DWORD error = ERROR_SUCCESS;
      while (held.size() < static_cast<std::size_t>(kMostHeld)) {
        UniqueHandle pipe = Open(error);
        if (!pipe) break;
        held.push_back(std::move(pipe));
      }
      record_.release_clients += static_cast<int>(held.size());
      if (error == ERROR_FILE_NOT_FOUND) {
        ++record_.rounds_missing;
        continue;
      }
      held.clear();
      const ULONGLONG released = win32.GetTickCount64();
      for (;;) {
        const UniqueHandle pipe = Open(error);
        if (pipe) break;
        if (error == ERROR_FILE_NOT_FOUND) {
          ++record_.rounds_missing;
          break;
        }
        if (error != ERROR_PIPE_BUSY || win32.GetTickCount64() - released > kRelistenMs) break;
      }
      ++record_.release_clients;
      ++record_.rounds;
    }
  }

  const TrafficPlan& plan_;
  const std::vector<unsigned char> no_op_;
  Tally bursts_;
  Tally slow_;
  Tally after_slow_;
  Tally hang_ups_;
  Tally after_hang_ups_;
  TrafficRecord record_;
};

}  // namespace

std::set<uint32_t> RunTrafficChecks(const TrafficPlan& plan, CheckReport& report) {
  const TrafficRecord record = Traffic(plan).Run();
  JudgeTraffic(record, plan.reply_wait_ms, report);
  return ServingProcesses(record);
}

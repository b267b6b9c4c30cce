#include "bench/client_bench_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_process_win32.h"
#include "bench/bench_report.h"
#include "bench/pipe_message_win32.h"

namespace {

constexpr wchar_t kSession[] = L"BENCH";
constexpr wchar_t kClientArguments[] = L"/SESSION_ID:BENCH /COMMAND:NO_OP";
constexpr DWORD kRunTimeoutMs = 15000;
constexpr DWORD kServerReadyMs = 20000;
constexpr DWORD kServerEndMs = 10000;
// Under Wine a process started within some 20 ms of another one's end
// often needs 20 to 30 ms more before its entry runs, while that one's
// teardown finishes. Each run waits this long first, so that every program
// is timed from a settled system and the two modes do not blur the medians.
constexpr DWORD kSettleMs = 50;

// The reference server, started once with the command line a client would
// give it and kept warm for every run.
class WarmServer {
 public:
  bool Start(const std::wstring& folder) {
    process_ = StartChild(folder + L"vqPipeServer.exe", L"\"/SESSION_ID:BENCH\"\"/COMMAND:NO_OP\"");
    return process_ && WaitForServer(kSession, kServerReadyMs);
  }
  ~WarmServer() {
    if (!process_) return;
    long reply = -1;
    CallSessionPipe(kSession, RequestMessage(L"\"/COMMAND:EXIT\""), &reply);
    if (WaitForSingleObject(process_.info.process.Get(), kServerEndMs) != WAIT_OBJECT_0) {
      TerminateProcess(process_.info.process.Get(), 1);
      WaitForSingleObject(process_.info.process.Get(), kServerEndMs);
    }
  }

 private:
  Child process_;
};

struct Contender {
  const char* label;
  std::wstring program;
  std::vector<double> times;
  int failed = 0;
};

// One timed run; only a run that got the NO_OP reply (exit code 0) counts.
void RunOnce(Contender& contender, bool keep) {
  Sleep(kSettleMs);
  const TimedRun run = RunTimed(contender.program, kClientArguments, kRunTimeoutMs);
  if (!keep) return;
  if (run.ended && run.exit_code == 0) {
    contender.times.push_back(run.elapsed_ms);
  } else {
    ++contender.failed;
  }
}

uint64_t LargestPeak(const std::wstring& program, int runs) {
  uint64_t peak = 0;
  for (int i = 0; i < runs; ++i) {
    Sleep(kSettleMs);
    Child child = StartChild(program, kClientArguments);
    peak = std::max(peak, FinishSampled(child, kRunTimeoutMs).peak_working_set);
  }
  return peak;
}

RunSummary TimeDirectCalls(int calls) {
  const std::string message = RequestMessage(L"\"/COMMAND:NO_OP\"");
  std::vector<double> times;
  for (int i = 0; i < calls; ++i) {
    long reply = -1;
    const double start = NowMs();
    if (CallSessionPipe(kSession, message, &reply) && reply == 0) times.push_back(NowMs() - start);
  }
  return Summarize(times);
}

bool PrepareFolders(const std::wstring& with_logger, const std::wstring& without_logger) {
  return MakeFolder(with_logger) && MakeFolder(without_logger) &&
         CopyProgram(L"vqPipeClient.exe", with_logger, L"vqPipeClient.exe") &&
         CopyProgram(L"vqLogger.dll", with_logger, L"vqLogger.dll") &&
         CopyProgram(L"vqPipeServer.exe", with_logger, L"vqPipeServer.exe") &&
         CopyProgram(L"vq_bench_minimal_client.exe", with_logger, L"vq_bench_minimal_client.exe") &&
         CopyProgram(L"vqPipeClient.exe", without_logger, L"vqPipeClient.exe");
}

}  // namespace

bool RunClientBench(const BenchSettings& settings, BenchFigures& figures) {
  PrintHeading(
      "vqPipeClient against a minimal client (warm reference server, /SESSION_ID:BENCH /COMMAND:NO_OP)");
  // As installed, the client has the logging library beside it; the run
  // without it shows what loading the library costs.
  const std::wstring with_logger = settings.work + L"client\\";
  const std::wstring without_logger = settings.work + L"client-no-logger\\";
  if (!PrepareFolders(with_logger, without_logger)) {
    std::printf("cannot copy the programs into %s\n", Narrow(settings.work).c_str());
    return false;
  }
  bool ran = false;
  {
    WarmServer server;
    if (server.Start(with_logger)) {
      ran = true;
      std::vector<Contender> contenders = {
          {"vqPipeClient.exe (vqLogger.dll beside it)", with_logger + L"vqPipeClient.exe", {}},
          {"minimal client (one CallNamedPipeW)", with_logger + L"vq_bench_minimal_client.exe", {}},
          {"vqPipeClient.exe (no vqLogger.dll)", without_logger + L"vqPipeClient.exe", {}},
      };
      for (int i = 0; i < settings.warm_up_runs; ++i) {
        for (Contender& contender : contenders) RunOnce(contender, false);
      }
      // Each round runs every program once, in turn forwards and backwards, so
      // that no program always follows the same one.
      for (int i = 0; i < settings.client_runs; ++i) {
        if (i % 2 == 0) {
          for (Contender& contender : contenders) RunOnce(contender, true);
        } else {
          for (auto it = contenders.rbegin(); it != contenders.rend(); ++it) RunOnce(*it, true);
        }
      }
      const RunSummary calls = TimeDirectCalls(settings.client_runs);
      figures.client_peak_bytes = LargestPeak(contenders[0].program, settings.memory_runs);
      figures.minimal_client_peak_bytes = LargestPeak(contenders[1].program, settings.memory_runs);

      std::printf(
          "%d interleaved runs of each, after %d untimed ones, each %lu ms after the one before;\n"
          "timed from CreateProcessW to the process's end\n",
          settings.client_runs, settings.warm_up_runs, kSettleMs);
      PrintSummaryColumns("program");
      std::vector<RunSummary> summaries;
      for (const Contender& contender : contenders) {
        summaries.push_back(Summarize(contender.times));
        PrintSummaryRow(contender.label, summaries.back(), contender.failed);
      }
      PrintSummaryRow("one pipe call from the driver (same message)", calls,
                      settings.client_runs - static_cast<int>(calls.runs));
      std::printf("ratio vqPipeClient / minimal client: median %.3f, p90 %.3f (goal: 1.05 or below)\n",
                  Ratio(summaries[0].median, summaries[1].median), Ratio(summaries[0].p90, summaries[1].p90));
      std::printf("ratio without vqLogger.dll:          median %.3f, p90 %.3f\n",
                  Ratio(summaries[2].median, summaries[1].median), Ratio(summaries[2].p90, summaries[1].p90));
      figures.warm_call_median_ms = calls.runs > 0 ? calls.median : -1;
      figures.warm_client_median_ms = summaries[0].runs > 0 ? summaries[0].median : -1;
    } else {
      std::printf("the reference server did not answer within %lu ms\n", kServerReadyMs);
    }
  }
  EndProcessesIn(with_logger, kServerEndMs);
  EndProcessesIn(without_logger, kServerEndMs);
  RemoveFolderFiles(with_logger);
  RemoveFolderFiles(without_logger);
  std::fflush(stdout);
  return ran;
}

#include "bench/client_bench_win32.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/phase_points.h"
#include "bench/timed_run_win32.h"
#include "bench/warm_server_win32.h"
#include "tests/wine/support/clock_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"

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

// The number a server replied, as the client reads it.
long ReplyNumber(const std::wstring& reply) { return std::wcstol(reply.c_str(), nullptr, 10); }

struct Contender {
  const char* label;
  std::wstring program;
  bool stamped = false;            // the benchmark build of the client, which leaves its phase stamps
  std::vector<double> times = {};  // one per timed round; 0 for a run that failed
  int failed = 0;
};

// The phases between the driver's creation of the process, the stamps of the
// benchmark build of the client (bench/phase_points.h) and the driver's wait
// returning: one phase after each of them but the last.
constexpr const char* kPhaseLabels[] = {
    "process creation, image load, run-time start-up",
    "process-wide objects before the logger",
    "loading vqLogger.dll (required)",
    "logger loaded to wWinMain",
    "command line read",
    "run inputs read, request text built (required)",
    "CreateMutexW of the run guard (required)",
    "run guard's wait (required)",
    "run guard taken to the message buffers",
    "message buffers' pages obtained",
    "request text copied into its buffer",
    "the pipe call (required)",
    "reply read",
    "message buffers' pages given back",
    "buffers given back to the guard's release",
    "ReleaseMutex of the run guard (required)",
    "lock's end to the guard's close",
    "CloseHandle of the run guard (required)",
    "inputs freed, diagnostic, the run returns",
    "run returned to the logger's destruction",
    "freeing vqLogger.dll (required)",
    "process-wide objects after the logger",
    "stamps written, ExitProcess, process end",
};
static_assert(std::size(kPhaseLabels) == kPhasePointCount + 1, "one phase after each reading but the last");

// Each phase's durations in microseconds, one per stamped run that passed
// every point.
using PhaseSamples = std::vector<std::vector<double>>;

// The stamps the benchmark build of the client left beside itself, as phase
// durations from created_ms to ended_ms; false when they are missing or
// incomplete. The file is removed either way.
bool ReadPhases(const std::wstring& folder, double created_ms, double ended_ms, PhaseSamples& phases) {
  const std::wstring file = folder + kPhaseStampsFileName;
  const std::string text = ReadBytes(file);
  DeleteFileW(file.c_str());
  std::vector<double> points = {created_ms};
  const char* cursor = text.c_str();
  for (std::size_t i = 0; i < kPhasePointCount; ++i) {
    char* end = nullptr;
    const long long counter = std::strtoll(cursor, &end, 10);
    if (end == cursor || counter <= 0) return false;
    points.push_back(CounterToMs(counter));
    cursor = end;
  }
  points.push_back(ended_ms);
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i] < points[i - 1]) return false;
  }
  phases.resize(points.size() - 1);
  for (std::size_t i = 1; i < points.size(); ++i) phases[i - 1].push_back((points[i] - points[i - 1]) * 1000);
  return true;
}

// One timed run; only a run that got the NO_OP reply (exit code 0), and for
// the stamped build left all its stamps, counts.
void RunOnce(Contender& contender, bool keep, PhaseSamples& phases) {
  const std::wstring folder = FolderOf(contender.program);
  Sleep(kSettleMs);
  Child child = StartChild(contender.program, kClientArguments, folder);
  const double created_ms = child.created_ms;
  const TimedRun run = FinishTimed(child, kRunTimeoutMs);
  bool valid = run.ended && run.exit_code == 0;
  if (contender.stamped) {
    PhaseSamples ignored;
    valid = ReadPhases(folder, created_ms, created_ms + run.elapsed_ms, keep ? phases : ignored) && valid;
  }
  if (!keep) return;
  contender.times.push_back(valid ? run.elapsed_ms : 0);
  if (!valid) ++contender.failed;
}

TimedRun LargestPeaks(const std::wstring& program, int runs) {
  const std::wstring folder = FolderOf(program);
  TimedRun peaks;
  for (int i = 0; i < runs; ++i) {
    Sleep(kSettleMs);
    Child child = StartChild(program, kClientArguments, folder);
    const TimedRun run = FinishSampled(child, kRunTimeoutMs);
    peaks.peak_working_set = std::max(peaks.peak_working_set, run.peak_working_set);
    peaks.peak_private_bytes = std::max(peaks.peak_private_bytes, run.peak_private_bytes);
  }
  return peaks;
}

void PrintPhases(const PhaseSamples& phases, int stamped_runs) {
  std::printf(
      "\nphases of the benchmark build of vqPipeClient (stamps at fixed points; vqLogger.dll beside it),\n"
      "%zu of %d runs with every stamp; microseconds\n",
      phases.empty() ? std::size_t{0} : phases[0].size(), stamped_runs);
  std::printf("%-50s %10s %10s %10s\n", "phase", "median us", "p10 us", "p90 us");
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const RunSummary phase = Summarize(phases[i]);
    std::printf("%-50s %10.1f %10.1f %10.1f\n", kPhaseLabels[i], phase.median, phase.p10, phase.p90);
  }
}

RunSummary TimeDirectCalls(int calls) {
  const std::string message = RequestMessage(L"\"/COMMAND:NO_OP\"");
  std::vector<double> times;
  for (int i = 0; i < calls; ++i) {
    std::wstring reply;
    const double start = NowMs();
    if (CallSessionPipe(kSession, message, reply) && ReplyNumber(reply) == 0) {
      times.push_back(NowMs() - start);
    }
  }
  return Summarize(times);
}

bool PrepareFolders(const std::wstring& with_logger, const std::wstring& without_logger) {
  return MakeFolder(with_logger) && MakeFolder(without_logger) &&
         CopyFromBuild(L"vqPipeClient.exe", with_logger + L"vqPipeClient.exe") &&
         CopyFromBuild(L"vqLogger.dll", with_logger + L"vqLogger.dll") &&
         CopyFromBuild(L"vqPipeServer.exe", with_logger + L"vqPipeServer.exe") &&
         CopyFromBuild(L"vq_bench_minimal_client.exe", with_logger + L"vq_bench_minimal_client.exe") &&
         CopyFromBuild(L"vq_bench_fair_client.exe", with_logger + L"vq_bench_fair_client.exe") &&
         CopyFromBuild(L"vq_bench_stamped_client.exe", with_logger + L"vq_bench_stamped_client.exe") &&
         CopyFromBuild(L"vqPipeClient.exe", without_logger + L"vqPipeClient.exe");
}

}  // namespace

bool RunClientBench(const BenchSettings& settings, BenchFigures& figures) {
  PrintHeading(
      "vqPipeClient against a minimal and a fair client (warm reference server, /SESSION_ID:BENCH "
      "/COMMAND:NO_OP)");
  // As installed, the client has the logging library beside it; the run
  // without it shows what loading the library costs.
  const std::wstring with_logger = settings.work + L"client\\";
  const std::wstring without_logger = settings.work + L"client-no-logger\\";
  if (!PrepareFolders(with_logger, without_logger)) {
    std::printf("cannot copy the programs into %s\n", Printable(settings.work).c_str());
    return false;
  }
  bool ran = false;
  {
    WarmServer server(with_logger + L"vqPipeServer.exe", kSession);
    if (server.Start(L"\"/COMMAND:NO_OP\"")) {
      ran = true;
      // In this order; the client runs next to the fair client and to the minimal one.
      enum { kFair, kClient, kMinimal, kNoLogger };
      std::vector<Contender> contenders = {
          {"fair client (the required work alone)", with_logger + L"vq_bench_fair_client.exe"},
          {"vqPipeClient.exe (vqLogger.dll beside it)", with_logger + L"vqPipeClient.exe"},
          {"minimal client (one CallNamedPipeW)", with_logger + L"vq_bench_minimal_client.exe"},
          {"vqPipeClient.exe (no vqLogger.dll)", without_logger + L"vqPipeClient.exe"},
          {"benchmark build with phase stamps", with_logger + L"vq_bench_stamped_client.exe", true},
      };
      PhaseSamples phases;
      for (int i = 0; i < settings.warm_up_runs; ++i) {
        for (Contender& contender : contenders) RunOnce(contender, false, phases);
      }
      // Each round runs every program once, in turn forwards and backwards, so
      // that no program always follows the same one; the client and the
      // minimal client always run next to each other, as one pair, and so do
      // the client and the fair client.
      for (int i = 0; i < settings.client_runs; ++i) {
        if (i % 2 == 0) {
          for (Contender& contender : contenders) RunOnce(contender, true, phases);
        } else {
          for (auto it = contenders.rbegin(); it != contenders.rend(); ++it) RunOnce(*it, true, phases);
        }
      }
      const RunSummary calls = TimeDirectCalls(settings.client_runs);
      const TimedRun client_peaks = LargestPeaks(contenders[kClient].program, settings.memory_runs);
      const TimedRun minimal_peaks = LargestPeaks(contenders[kMinimal].program, settings.memory_runs);
      figures.client_peak_bytes = client_peaks.peak_working_set;
      figures.client_private_bytes = client_peaks.peak_private_bytes;
      figures.minimal_client_peak_bytes = minimal_peaks.peak_working_set;
      figures.minimal_client_private_bytes = minimal_peaks.peak_private_bytes;

      std::printf(
          "%d interleaved rounds of each program, after %d untimed ones, each run %lu ms after the one "
          "before;\n"
          "timed from CreateProcessW to the process's end\n",
          settings.client_runs, settings.warm_up_runs, kSettleMs);
      PrintSummaryColumns("program");
      std::vector<RunSummary> summaries;
      for (const Contender& contender : contenders) {
        summaries.push_back(Summarize(Succeeded(contender.times)));
        PrintSummaryRow(contender.label, summaries.back(), contender.failed);
      }
      PrintSummaryRow("one pipe call from the driver (same message)", calls,
                      settings.client_runs - static_cast<int>(calls.runs));
      std::printf(
          "\nratio to the minimal client of the same round (goal: median 1.03 or below with vqLogger.dll)\n");
      PrintRatioColumns();
      PrintRatioRow("vqPipeClient.exe, vqLogger.dll beside it",
                    PairRatios(contenders[kClient].times, contenders[kMinimal].times));
      PrintRatioRow("vqPipeClient.exe, no vqLogger.dll",
                    PairRatios(contenders[kNoLogger].times, contenders[kMinimal].times));
      std::printf("ratio of the medians: %.3f with vqLogger.dll, %.3f without\n",
                  Ratio(summaries[kClient].median, summaries[kMinimal].median),
                  Ratio(summaries[kNoLogger].median, summaries[kMinimal].median));
      std::printf(
          "\nratio to the fair client of the same round (the same required work, each step in the\n"
          "smallest way: vqLogger.dll, the run guard, the pipe's owner, the pipe call; goal: median 1.005 "
          "or below)\n");
      PrintRatioColumns();
      PrintRatioRow("vqPipeClient.exe / fair client",
                    PairRatios(contenders[kClient].times, contenders[kFair].times));
      std::printf("ratio of the medians: %.3f\n", Ratio(summaries[kClient].median, summaries[kFair].median));
      PrintPhases(phases, settings.client_runs);
      figures.warm_call_median_ms = calls.runs > 0 ? calls.median : -1;
      figures.warm_client_median_ms = summaries[kClient].runs > 0 ? summaries[kClient].median : -1;
    } else {
      std::printf("the reference server did not answer within %lu ms\n", kServerReadyMs);
    }
  }
  EndProcessesIn(with_logger, kServerEndMs);
  EndProcessesIn(without_logger, kServerEndMs);
  RemoveFolder(with_logger);
  RemoveFolder(without_logger);
  std::fflush(stdout);
  return ran;
}

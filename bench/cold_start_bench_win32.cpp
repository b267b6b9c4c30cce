#include "bench/cold_start_bench_win32.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/bench_stats.h"
#include "bench/timed_run_win32.h"
#include "tests/wine/support/clock_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/process_walk_win32.h"

namespace {

// The delays that bench/CMakeLists.txt builds a server for, as it lists them.
constexpr unsigned kServerDelaysMs[] = {VQ_BENCH_COLD_DELAYS_MS};
constexpr DWORD kRunTimeoutMs = 20000;
// A server ends once its reply has been delivered; the next run must not meet it.
constexpr DWORD kServerEndMs = 10000;
// Each run begins this long after everything of the one before has ended:
// under Wine a process started right after another one's end starts late.
constexpr DWORD kSettleMs = 50;

struct DelayFigures {
  unsigned delay_ms = 0;
  // Runs that did not end in time or ended with a nonzero code; they enter none of the summaries
  // below.
  int failed = 0;
  RunSummary times;         // the client's creation to its end
  RunSummary pipe_created;  // the client's creation to the server's pipe
  RunSummary pipe_to_end;   // the server's pipe to the client's end
};

// When the server of session created its pipe, in NowMs() milliseconds.
std::optional<double> PipeCreatedMs(const std::wstring& folder, const std::wstring& session) {
  const std::string text = ReadBytes(folder + L"pipe-created-" + session + L".txt");
  if (text.empty()) return std::nullopt;
  // The performance counter is system-wide, so the server's reading can be set against times taken
  // in this process.
  return CounterToMs(std::strtoll(text.c_str(), nullptr, 10));
}

// The folder must end in a backslash and already hold the client and the server for this delay.
DelayFigures RunDelay(const BenchSettings& settings, unsigned delay_ms, const std::wstring& folder) {
  DelayFigures figures;
  figures.delay_ms = delay_ms;
  std::vector<double> times;
  std::vector<double> pipe_created;
  std::vector<double> pipe_to_end;
  for (int i = 0; i < settings.cold_runs; ++i) {
    // A session of its own for every run: no server of an earlier one can answer.
    const std::wstring session = L"COLD" + std::to_wstring(delay_ms) + L"R" + std::to_wstring(i) + L"P" +
                                 std::to_wstring(GetCurrentProcessId());
    Sleep(kSettleMs);
    Child client =
        StartChild(folder + L"vqPipeClient.exe", L"/SESSION_ID:" + session + L" /COMMAND:NO_OP", folder);
    const TimedRun run = FinishTimed(client, kRunTimeoutMs);
    if (run.ended && run.exit_code == 0) {
      times.push_back(run.elapsed_ms);
      // A run without a recorded pipe time still counts in times, so the two pipe summaries may
      // rest on fewer runs.
      if (const std::optional<double> created = PipeCreatedMs(folder, session)) {
        pipe_created.push_back(*created - client.created_ms);
        // The two parts add up to the elapsed time: a client created at 5000, pipe at 5130 and 260
        // ms elapsed give 130 before the pipe and 130 after it.
        pipe_to_end.push_back(client.created_ms + run.elapsed_ms - *created);
      }
    } else {
      ++figures.failed;
    }
    // Done after failed runs too, since a server may outlive its client and would hold its program
    // file when the folder is removed.
    EndProcessesIn(folder, kServerEndMs);
  }
  figures.times = Summarize(times);
  figures.pipe_created = Summarize(pipe_created);
  figures.pipe_to_end = Summarize(pipe_to_end);
  return figures;
}

// A delay of 250 gives vq_bench_cold_server_250.exe; a delay without a built program makes the
// copy fail and ends the benchmark.
std::wstring ServerProgram(unsigned delay_ms) {
  return L"vq_bench_cold_server_" + std::to_wstring(delay_ms) + L".exe";
}

void PrintRow(const DelayFigures& row, double call_ms) {
  const double median = row.times.median;
  const std::optional<uint32_t> pause_sum = FirstPauseSumReaching(row.delay_ms);
  std::printf("%6u %5u %7d %10.2f %10.2f %10.2f", row.delay_ms, static_cast<unsigned>(row.times.runs),
              row.failed, median, row.times.p90, median - row.delay_ms);
  // Tests whether there is a sum, not its value: for X = 0 the sum is 0 and the bound is one call
  // alone.
  if (pause_sum) {
    // With X = 250 the first call time reached is 496; a call of 2 ms makes the bound 498 and
    // bound-X 248.
    const double bound = *pause_sum + call_ms;
    std::printf(" %10.2f %10.2f", bound, bound - row.delay_ms);
  } else {
    std::printf(" %10s %10s", "none", "none");
  }
  std::printf(" %10.2f %10.2f %10.2f\n", row.pipe_created.median, row.pipe_to_end.median,
              row.pipe_to_end.max);
  std::fflush(stdout);
}

}  // namespace

bool RunColdStartBench(const BenchSettings& settings, const BenchFigures& figures) {
  PrintHeading("First reply after a cold start (a server that needs X ms before it creates its pipe)");
  // A negative median means not measured; the bound is then the bare pause sum.
  const double call_ms = figures.warm_call_median_ms >= 0 ? figures.warm_call_median_ms : 0;
  std::vector<DelayFigures> rows;
  for (unsigned delay_ms : kServerDelaysMs) {
    // One folder per delay, because every server is copied to the same file name.
    const std::wstring folder = settings.work + L"cold-" + std::to_wstring(delay_ms) + L"\\";
    if (!MakeFolder(folder) || !CopyFromBuild(L"vqPipeClient.exe", folder + L"vqPipeClient.exe") ||
        !CopyFromBuild(L"vqLogger.dll", folder + L"vqLogger.dll") ||
        !CopyFromBuild(ServerProgram(delay_ms), folder + L"vqPipeServer.exe")) {
      std::printf("cannot copy the programs into %s\n", Printable(folder).c_str());
      return false;
    }
    rows.push_back(RunDelay(settings, delay_ms, folder));
    RemoveFolder(folder);
  }

  std::printf(
      "%d client runs per X, a new session each, timed from the client's CreateProcessW to its end.\n"
      "After starting the server the client calls 0, 16, 48, 112, 240, 496, 1008, 1520, ... ms later;\n"
      "bound: the first of those call times at or after X, plus one call (%.2f ms, %s).\n"
      "pipe at: when the server created its pipe, from the client's creation (the starts of both\n"
      "processes under Wine come on top of X); pipe->end: from then to the client's end.\n",
      settings.cold_runs, call_ms,
      figures.warm_call_median_ms >= 0 ? "median of the warm calls" : "not measured");
  // The column widths must match those in PrintRow, including its "none" branch.
  std::printf("%6s %5s %7s %10s %10s %10s %10s %10s %10s %10s %10s\n", "X ms", "runs", "failed", "median ms",
              "p90 ms", "median-X", "bound ms", "bound-X", "pipe at", "pipe->end", "max p->e");
  for (const DelayFigures& row : rows) PrintRow(row, call_ms);
  if (figures.warm_client_median_ms >= 0) {
    std::printf("for comparison, a whole warm client run: median %.2f ms\n", figures.warm_client_median_ms);
  }
  std::fflush(stdout);
  return true;
}

/*
 * Times two things on copies of the programs in a subfolder of the work folder: single NO_OP calls
 * to two warm servers, and whole runs of the checker. The servers are warmed up and then called in
 * pairs of alternating order; the same index in both time vectors is the same pair, and the ratios
 * depend on that. The checker's runs follow one another with their output discarded, and a run
 * counts only with exit code 0. Both benchmarks stop what still runs in the folder before removing
 * it, since Windows does not delete the file of a running executable.
 */
#include "bench/server_bench_win32.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

#include "bench/bench_report.h"
#include "bench/timed_run_win32.h"
#include "bench/warm_server_win32.h"
#include "platform/win32/unique_handle.h"
#include "tests/wine/support/clock_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/process_walk_win32.h"

namespace {

// Used only in the printed message. The wait itself runs on the constant of the same value in
// bench/warm_server_win32.cpp, so the two have to change together.
constexpr DWORD kServerReadyMs = 20000;
constexpr DWORD kServerEndMs = 10000;
constexpr int kWarmUpCalls = 50;
constexpr DWORD kCheckTimeoutMs = 60000;

// A warm server whose calls are timed.
class TimedServer {
 public:
  TimedServer(std::wstring program, std::wstring session) : server_(std::move(program), std::move(session)) {}

  bool Start() { return server_.Start(); }
  // One call as the client makes it; its time in ms, or 0 when it failed.
  double TimeCall(const std::string& message) {
    std::wstring reply;
    // The span covers the pipe call and the reading of the reply's number, for both servers alike,
    // so neither gains from it in the ratio.
    const double start = NowMs();
    const bool replied =
        CallSessionPipe(server_.Session(), message, reply) && std::wcstol(reply.c_str(), nullptr, 10) == 0;
    const double elapsed = NowMs() - start;
    if (!replied) ++failed_;
    // A failed call still gives a value, so the caller's vector grows by one entry per call and
    // later pairs stay aligned.
    return replied ? elapsed : 0;
  }
  // Counts from construction on, the untimed warm-up calls included.
  int Failed() const { return failed_; }

 private:
  WarmServer server_;
  int failed_ = 0;
};

// A folder of the work folder's with copies of the programs; empty when
// they cannot be copied.
std::wstring FolderWith(const BenchSettings& settings, const wchar_t* name,
                        std::initializer_list<const wchar_t*> programs) {
  // settings.work is joined without a separator, so it has to end with a backslash; the result
  // ends with one too, and callers append program names directly.
  const std::wstring folder = settings.work + name + L"\\";
  if (!MakeFolder(folder)) return std::wstring();
  for (const wchar_t* program : programs) {
    if (!CopyFromBuild(program, folder + program)) return std::wstring();
  }
  return folder;
}

// Runs program with arguments, its output going nowhere, and times it from
// just before CreateProcessW to its end; ended is false when it did not end
// within timeout_ms (it is terminated then).
TimedRun RunQuietly(const std::wstring& program, const std::wstring& arguments, DWORD timeout_ms) {
  TimedRun run;
  SECURITY_ATTRIBUTES inheritable{};
  // The child can write to the NUL handle only if the handle is inheritable and CreateProcessW is
  // told to inherit handles, the TRUE in its call below.
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  const UniqueHandle nowhere(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         &inheritable, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = nowhere.Get();
  startup.hStdError = nowhere.Get();
  // CreateProcessW may write into its command line, so it gets the buffer of a local string and
  // not a constant.
  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  PROCESS_INFORMATION created{};
  const double start = NowMs();
  if (!nowhere || !CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &created)) {
    return run;
  }
  const UniqueHandle process(created.hProcess);
  const UniqueHandle thread(created.hThread);
  if (WaitForSingleObject(process.Get(), timeout_ms) != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 1);
    // TerminateProcess returns before the process is gone; this wait keeps it from overlapping the
    // next run or holding its file when the folder is removed.
    WaitForSingleObject(process.Get(), kServerEndMs);
    return run;
  }
  run.elapsed_ms = NowMs() - start;
  run.ended = GetExitCodeProcess(process.Get(), &run.exit_code) != FALSE;
  return run;
}

}  // namespace

bool RunServerBench(const BenchSettings& settings) {
  PrintHeading("the server kit against a minimal hand-written server (warm, one client at a time)");
  const std::wstring folder =
      FolderWith(settings, L"servers", {L"vqPipeServer.exe", L"vq_bench_minimal_server.exe"});
  if (folder.empty()) {
    std::printf("cannot copy the servers into %s\n", Printable(settings.work).c_str());
    return false;
  }
  // The process id in the session names keeps two drivers running at once from calling each
  // other's servers.
  const std::wstring pid = std::to_wstring(GetCurrentProcessId());
  bool ran = false;
  {
    // Both servers live only in this block: their destructors ask them to exit and wait for that,
    // which has to happen before the folder is cleared below.
    TimedServer kit(folder + L"vqPipeServer.exe", L"BENCHKIT" + pid);
    TimedServer minimal(folder + L"vq_bench_minimal_server.exe", L"BENCHMIN" + pid);
    if (kit.Start() && minimal.Start()) {
      ran = true;
      const std::string message = RequestMessage(L"\"/COMMAND:NO_OP\"");
      // These results are dropped, so that first-call costs stay out of the timed calls.
      for (int i = 0; i < kWarmUpCalls; ++i) {
        kit.TimeCall(message);
        minimal.TimeCall(message);
      }
      // In turn, each pair once in each order, so that neither server always
      // follows the same one.
      std::vector<double> kit_times;
      std::vector<double> minimal_times;
      for (int i = 0; i < settings.server_calls; ++i) {
        // For i = 0, 1, 2 the calls go kit, minimal; minimal, kit; kit, minimal. Each branch adds
        // one entry to both vectors.
        if (i % 2 == 0) {
          kit_times.push_back(kit.TimeCall(message));
          minimal_times.push_back(minimal.TimeCall(message));
        } else {
          minimal_times.push_back(minimal.TimeCall(message));
          kit_times.push_back(kit.TimeCall(message));
        }
      }
      std::printf(
          "%d pairs of NO_OP calls after %d untimed ones, the two servers in turn; each call as the client\n"
          "makes it (CallNamedPipeW, the 67062-byte message, room for 67062 bytes of reply), timed around "
          "it\n",
          settings.server_calls, kWarmUpCalls);
      PrintSummaryColumns("server");
      // Only the summaries work on the filtered times. PairRatios further down gets the full
      // vectors, because dropping a failed call from one of them would shift all its later pairs.
      const RunSummary kit_summary = Summarize(Succeeded(kit_times));
      const RunSummary minimal_summary = Summarize(Succeeded(minimal_times));
      PrintSummaryRow("vqPipeServer.exe (the server kit)", kit_summary, kit.Failed());
      PrintSummaryRow("minimal hand-written server", minimal_summary, minimal.Failed());
      std::printf("\nratio kit / minimal of each pair (goal: median 1.05 or below)\n");
      PrintRatioColumns();
      PrintRatioRow("vqPipeServer.exe / minimal server", PairRatios(kit_times, minimal_times));
      // This can differ from the median of the pair ratios: pairs 1/1, 2/4 and 9/3 have ratios 1,
      // 0.5 and 3 with median 1, while the medians 2 and 3 give 0.667.
      std::printf("ratio of the medians: %.3f\n", Ratio(kit_summary.median, minimal_summary.median));
    } else {
      std::printf("the servers did not answer within %lu ms\n", kServerReadyMs);
    }
  }
  EndProcessesIn(folder, kServerEndMs);
  RemoveFolder(folder);
  std::fflush(stdout);
  // True once both servers have answered; calls that failed later show only in the table.
  return ran;
}

bool RunCheckerBench(const BenchSettings& settings) {
  PrintHeading("vqServerCheck: a full check of the reference server (default options)");
  const std::wstring folder = FolderWith(settings, L"check", {L"vqPipeServer.exe", L"vqServerCheck.exe"});
  if (folder.empty()) {
    std::printf("cannot copy the programs into %s\n", Printable(settings.work).c_str());
    return false;
  }
  std::vector<double> times;
  int failed = 0;
  for (int i = 0; i < settings.check_runs; ++i) {
    // folder ends with a backslash, so the quoted argument ends in \" and reaches the checker with
    // a quote as its last character; ParseCheckerArguments turns that quote back into a backslash.
    const TimedRun run = RunQuietly(folder + L"vqServerCheck.exe", L"\"" + folder + L"\"", kCheckTimeoutMs);
    if (run.ended && run.exit_code == 0) {
      times.push_back(run.elapsed_ms);
    } else {
      ++failed;
    }
  }
  std::printf(
      "%d runs, one after another; timed from CreateProcessW to the checker's end (goal: under 1000 ms)\n",
      settings.check_runs);
  PrintSummaryColumns("run");
  PrintSummaryRow("vqServerCheck.exe FOLDER (all checks passed)", Summarize(times), failed);
  EndProcessesIn(folder, kServerEndMs);
  RemoveFolder(folder);
  // One failed run is enough for false; with check_runs at 0 the result is true.
  return failed == 0;
}

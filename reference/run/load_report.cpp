#include "reference/run/load_report.h"

#include <cstdio>
#include <map>

#include "errors/pipe_error.h"
#include "protocol/call_schedule.h"
#include "reference/run/call_times.h"
#include "reference/run/exit_code_meaning.h"
#include "reference/run/printable_text.h"
#include "reference/run/run_arguments.h"

namespace {

constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;

std::string Ms(double ms) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f ms", ms);
  return text;
}

std::string ExitCodeText(uint32_t code) {
  return std::to_string(code) + " (" + std::to_string(static_cast<int32_t>(code)) + ")";
}

std::string Calls(std::size_t count) { return std::to_string(count) + (count == 1 ? " call" : " calls"); }

bool EndedNonNegative(const CallRecord& call) {
  return call.end == CallEnd::kExited && static_cast<int32_t>(call.exit_code) >= 0;
}

// What ended the call, where it has no exit code.
std::string WithoutExitCode(const LoadSettings& settings, const CallRecord& call) {
  switch (call.end) {
    case CallEnd::kCallLimit:
      return "no exit code: ended at its time-out of " + std::to_string(settings.call_timeout_ms) + " ms";
    case CallEnd::kRunLimit:
      return "no exit code: ended at the run's time-out of " + std::to_string(settings.run_timeout_ms) +
             " ms";
    case CallEnd::kNotStarted:
      return "not started (system error " + std::to_string(call.system_error) + ")";
    case CallEnd::kNotRun:
    case CallEnd::kExited:
      break;
  }
  return "not run: the run stopped before it";
}

std::string CallLine(const LoadSettings& settings, const CallRecord& call) {
  std::string line = "round " + std::to_string(call.round + 1) + " client " +
                     std::to_string(call.client + 1) + " session " +
                     Printable(LoadSession(settings, call.session)) + ": ";
  if (call.end != CallEnd::kExited) return line + WithoutExitCode(settings, call);
  return line + "exit code " + ExitCodeText(call.exit_code) + ", " + Ms(call.ms);
}

void AddCounts(const LoadSettings& settings, const LoadResult& result, std::vector<std::string>& lines) {
  // Signed order, so that the errors come first; then the calls without one.
  std::map<int32_t, std::size_t> by_code;
  std::map<CallEnd, std::pair<std::size_t, const CallRecord*>> without;
  for (const CallRecord& call : result.calls) {
    if (call.end == CallEnd::kExited) {
      ++by_code[static_cast<int32_t>(call.exit_code)];
    } else {
      auto& [count, first] = without[call.end];
      if (count++ == 0) first = &call;
    }
  }
  lines.emplace_back("calls per exit code:");
  for (const auto& [code, count] : by_code) {
    const auto whole = static_cast<uint32_t>(code);
    lines.push_back("  " + Calls(count) + ": exit code " + ExitCodeText(whole) + ": " +
                    ExitCodeMeaning(whole, ExitCodeOf::kClient));
  }
  for (const auto& [end, counted] : without) {
    CallRecord shown = *counted.second;
    if (end == CallEnd::kNotStarted) shown.system_error = result.system_error;
    lines.push_back("  " + Calls(counted.first) + ": " + WithoutExitCode(settings, shown));
  }
}

void AddTimes(const LoadResult& result, std::vector<std::string>& lines) {
  std::vector<double> times;
  std::size_t gave_up = 0;
  for (const CallRecord& call : result.calls) {
    if (call.end != CallEnd::kExited) continue;
    times.push_back(call.ms);
    if (static_cast<int32_t>(call.exit_code) == kErrorFailedToCallPipe &&
        call.ms >= kCallSchedule.TotalPausesMs())
      ++gave_up;
  }
  if (times.empty()) {
    lines.emplace_back("time per call: no call ended by itself");
    return;
  }
  const CallTimes summary = SummarizeCallTimes(times);
  lines.push_back("time per call, from its start to its end, of the " + Calls(summary.calls) +
                  " that ended by themselves: median " + Ms(summary.median) + ", 95th percentile " +
                  Ms(summary.p95) + ", 99th percentile " + Ms(summary.p99) + ", slowest " +
                  Ms(summary.slowest));
  if (gave_up > 0) {
    lines.push_back("note: " + Calls(gave_up) + " ended with " + std::to_string(kErrorFailedToCallPipe) +
                    " after " + std::to_string(kCallSchedule.TotalPausesMs()) +
                    " ms or more: so ends a client whose server, started by it, did not serve the pipe"
                    " through its " +
                    std::to_string(kCallSchedule.calls_after_start) + " calls, 8.2 s of pauses");
  }
}

}  // namespace

std::vector<std::string> LoadReport(const LoadSettings& settings, const std::u16string& program,
                                    const LoadResult& result) {
  std::vector<std::string> lines;
  const std::string sessions = settings.sessions == 1
                                   ? "1 session (" + Printable(LoadSession(settings, 0)) + ")"
                                   : std::to_string(settings.sessions) + " sessions (" +
                                         Printable(LoadSession(settings, 0)) + " to " +
                                         Printable(LoadSession(settings, settings.sessions - 1)) + ")";
  lines.push_back("load: " + std::to_string(settings.clients) + " clients at once, " +
                  std::to_string(settings.rounds) + (settings.rounds == 1 ? " round, " : " rounds, ") +
                  sessions);
  lines.push_back("each client: " +
                  Printable(ClientCommandLine(program, u"<session>", settings.client_options)));
  for (const CallRecord& call : result.calls) lines.push_back(CallLine(settings, call));
  AddCounts(settings, result, lines);
  AddTimes(result, lines);
  std::size_t failed = 0;
  for (const CallRecord& call : result.calls) failed += EndedNonNegative(call) ? 0 : 1;
  lines.push_back(failed == 0
                      ? "result: every one of the " + Calls(result.calls.size()) +
                            " ended with a non-negative exit code"
                      : "result: " + std::to_string(failed) + " of the " + Calls(result.calls.size()) +
                            " did not end with a non-negative exit code");
  return lines;
}

int LoadExitCode(const LoadResult& result) {
  if (result.stop == LoadStop::kCannotStart) {
    return result.system_error == kFileNotFound || result.system_error == kPathNotFound ? kRunNotFound
                                                                                        : kRunCannotStart;
  }
  if (result.stop == LoadStop::kRunLimit) return kRunTimedOut;
  for (const CallRecord& call : result.calls) {
    if (!EndedNonNegative(call)) return kLoadNotEveryCall;
  }
  return kRunDone;
}

#include "reference/run/load_run.h"

#include <algorithm>

namespace {

constexpr uint64_t kUsPerMs = 1000;

// One call of the round under way.
struct Running {
  uint32_t call;
  uint64_t released_us;
};

// The wait in whole milliseconds until deadline_us, at least 1 so that a
// wait that is due now still gives the system a moment.
uint32_t MsUntil(uint64_t now_us, uint64_t deadline_us) {
  if (deadline_us <= now_us) return 1;
  const uint64_t ms = (deadline_us - now_us + kUsPerMs - 1) / kUsPerMs;
  return static_cast<uint32_t>(std::min<uint64_t>(ms, 0xFFFFFFFE));
}

class RoundRun {
 public:
  RoundRun(const LoadSettings& settings, LoadPlatform& platform, LoadResult& result, uint64_t run_deadline_us)
      : settings_(settings), platform_(platform), result_(result), run_deadline_us_(run_deadline_us) {}

  // Runs the round of calls [first, first + clients); false when the run
  // must stop after it.
  bool Run(uint32_t first, const std::u16string& program) {
    std::vector<uint32_t> created;
    for (uint32_t call = first; call < first + settings_.clients; ++call) {
      const CallRecord& record = result_.calls[call];
      const CreateOutcome outcome = platform_.Create(
          call, program,
          ClientCommandLine(program, LoadSession(settings_, record.session), settings_.client_options));
      if (!outcome.created) {
        result_.calls[call].end = CallEnd::kNotStarted;
        result_.calls[call].system_error = outcome.system_error;
        result_.stop = LoadStop::kCannotStart;
        result_.system_error = outcome.system_error;
        for (const uint32_t made : created) platform_.End(made);
        return false;
      }
      created.push_back(call);
    }
    for (const uint32_t call : created) {
      running_.push_back({call, platform_.NowUs()});
      platform_.Release(call);
    }
    while (!running_.empty()) {
      const uint64_t now_us = platform_.NowUs();
      if (now_us >= run_deadline_us_) {
        for (const Running& call : running_) EndAtLimit(call.call, CallEnd::kRunLimit);
        running_.clear();
        result_.stop = LoadStop::kRunLimit;
        return false;
      }
      EndThoseOverTheirLimit(now_us);
      if (running_.empty()) break;
      uint64_t next_us = run_deadline_us_;
      for (const Running& call : running_) next_us = std::min(next_us, CallDeadline(call));
      if (const std::optional<ClientEnd> end = platform_.WaitForEnd(MsUntil(now_us, next_us))) Ended(*end);
    }
    return true;
  }

 private:
  uint64_t CallDeadline(const Running& call) const {
    return call.released_us + uint64_t{settings_.call_timeout_ms} * kUsPerMs;
  }

  void EndAtLimit(uint32_t call, CallEnd end) {
    platform_.End(call);
    result_.calls[call].end = end;
  }

  void EndThoseOverTheirLimit(uint64_t now_us) {
    const auto over = std::stable_partition(running_.begin(), running_.end(),
                                            [&](const Running& call) { return now_us < CallDeadline(call); });
    for (auto call = over; call != running_.end(); ++call) EndAtLimit(call->call, CallEnd::kCallLimit);
    running_.erase(over, running_.end());
  }

  void Ended(const ClientEnd& end) {
    const auto found = std::find_if(running_.begin(), running_.end(),
                                    [&](const Running& call) { return call.call == end.call; });
    if (found == running_.end()) return;
    CallRecord& record = result_.calls[end.call];
    record.end = CallEnd::kExited;
    record.exit_code = end.exit_code;
    const uint64_t took_us = end.ended_us > found->released_us ? end.ended_us - found->released_us : 0;
    record.ms = static_cast<double>(took_us) / static_cast<double>(kUsPerMs);
    running_.erase(found);
  }

  const LoadSettings& settings_;
  LoadPlatform& platform_;
  LoadResult& result_;
  const uint64_t run_deadline_us_;
  std::vector<Running> running_;
};

}  // namespace

void AppendArgument(std::u16string& command_line, const std::u16string& argument) {
  if (!command_line.empty()) command_line.push_back(u' ');
  const bool quote = argument.empty() || argument.find_first_of(u" \t") != std::u16string::npos;
  if (quote) command_line.push_back(u'"');
  command_line += argument;
  if (quote) command_line.push_back(u'"');
}

std::u16string ClientCommandLine(const std::u16string& program, const std::u16string& session,
                                 const std::vector<std::u16string>& options) {
  std::u16string command_line;
  AppendArgument(command_line, program);
  AppendArgument(command_line, u"/SESSION_ID:" + session);
  for (const std::u16string& option : options) AppendArgument(command_line, option);
  return command_line;
}

LoadResult RunLoad(const LoadSettings& settings, const std::u16string& program, LoadPlatform& platform) {
  LoadResult result;
  const uint64_t calls = uint64_t{settings.clients} * settings.rounds;
  result.calls.resize(static_cast<std::size_t>(calls));
  for (uint32_t call = 0; call < calls; ++call) {
    CallRecord& record = result.calls[call];
    record.round = call / settings.clients;
    record.client = call % settings.clients;
    record.session = record.client % settings.sessions;
  }
  const uint64_t run_deadline_us = platform.NowUs() + uint64_t{settings.run_timeout_ms} * kUsPerMs;
  RoundRun round(settings, platform, result, run_deadline_us);
  for (uint32_t first = 0; first < calls; first += settings.clients) {
    if (!round.Run(first, program)) break;
  }
  return result;
}

#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "selftest/self_test_platform.h"

// What a scripted test program does: it runs for runs_ms of the fake clock,
// then ends with exit_code, having written results (if any) as its results
// file and output as what it printed, and leaving processes of the
// programs processes_left running. While it runs, its output file grows by
// prints_bytes_per_ms.
struct ScriptedProgram {
  uint64_t runs_ms = 0;
  uint32_t exit_code = 0;
  std::optional<std::string> results;
  std::string output;
  std::vector<std::string> processes_left;
  uint64_t prints_bytes_per_ms = 0;
};

// vqSelfTest's platform with a fake clock: waiting moves the clock on to
// the next program's end or to the end of the wait. Programs are known by
// their file name; one that is not scripted cannot be started (error 2).
class FakeSelfTestPlatform : public SelfTestPlatform {
 public:
  struct Finished {
    std::string program;
    bool at_limit = false;
    uint64_t at_ms = 0;
    bool operator==(const Finished& other) const {
      return program == other.program && at_limit == other.at_limit && at_ms == other.at_ms;
    }
  };

  std::map<std::string, ScriptedProgram> programs;
  bool folders_fail = false;

  std::vector<ProgramLaunch> launches;
  std::vector<std::string> folders_made;
  std::vector<Finished> finishes;
  std::vector<std::string> printed;
  std::size_t most_running = 0;
  std::size_t most_read = 0;
  uint64_t now_ms = 0;

  std::vector<std::string> FinishOrder() const {
    std::vector<std::string> order;
    for (const Finished& finished : finishes) order.push_back(finished.program);
    return order;
  }

  LaunchOutcome Launch(const ProgramLaunch& launch) override {
    const std::string name = launch.program_path.substr(launch.program_path.find_last_of('\\') + 1);
    const auto script = programs.find(name);
    if (script == programs.end()) return LaunchOutcome{false, -1, 2};
    launches.push_back(launch);
    const int run = static_cast<int>(launches.size()) - 1;
    running_[run] = Running{name, now_ms, now_ms + script->second.runs_ms, script->second, launch};
    most_running = std::max(most_running, running_.size());
    return LaunchOutcome{true, run, 0};
  }

  int WaitForAnyEnd(uint32_t timeout_ms) override {
    auto first = running_.end();
    for (auto it = running_.begin(); it != running_.end(); ++it) {
      if (!it->second.ended &&
          (first == running_.end() || it->second.ends_at_ms < first->second.ends_at_ms)) {
        first = it;
      }
    }
    if (first == running_.end() || first->second.ends_at_ms > now_ms + timeout_ms) {
      now_ms += timeout_ms;
      return -1;
    }
    now_ms = std::max(now_ms, first->second.ends_at_ms);
    first->second.ended = true;
    const Running& ended = first->second;
    if (ended.script.results) files_[ended.launch.results_file] = *ended.script.results;
    files_[ended.launch.output_file] = ended.script.output;
    return first->first;
  }

  FinishOutcome Finish(int run, bool at_limit) override {
    const Running running = running_.at(run);
    running_.erase(run);
    finishes.push_back(Finished{running.program, at_limit, now_ms});
    if (at_limit) {
      files_[running.launch.output_file] = running.script.output;
      // What a flooding program printed beyond its scripted output's end.
      const uint64_t flood = (now_ms - running.started_ms) * running.script.prints_bytes_per_ms;
      const uint64_t scripted = running.script.output.size();
      printed_beyond_[running.launch.output_file] = flood > scripted ? flood - scripted : 0;
    }
    return FinishOutcome{running.script.exit_code, running.script.processes_left, ""};
  }

  uint64_t NowMs() override { return now_ms; }

  bool MakeFolder(const std::string& path) override {
    if (folders_fail) return false;
    folders_made.push_back(path);
    return true;
  }

  std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t most_bytes) override {
    const auto found = files_.find(path);
    if (found == files_.end() || found->second.size() > most_bytes) return std::nullopt;
    return found->second;
  }

  // A file's end as the runner asked for it, and at most how much of any
  // file it asked for.
  std::optional<FileEnd> ReadFileEnd(const std::string& path, std::size_t most_bytes) override {
    most_read = std::max(most_read, most_bytes);
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    const std::string& bytes = found->second;
    const std::size_t kept = std::min(bytes.size(), most_bytes);
    return FileEnd{bytes.substr(bytes.size() - kept), bytes.size() + printed_beyond_[path]};
  }

  uint64_t FileBytes(const std::string& path) override {
    for (const auto& [run, running] : running_) {
      if (running.launch.output_file == path) {
        return (now_ms - running.started_ms) * running.script.prints_bytes_per_ms;
      }
    }
    const auto found = files_.find(path);
    return found == files_.end() ? 0 : found->second.size();
  }

  void Print(std::string_view line) override { printed.emplace_back(line); }

 private:
  struct Running {
    std::string program;
    uint64_t started_ms = 0;
    uint64_t ends_at_ms = 0;
    ScriptedProgram script;
    ProgramLaunch launch;
    bool ended = false;
  };
  std::map<int, Running> running_;
  std::map<std::string, std::string> files_;
  std::map<std::string, uint64_t> printed_beyond_;
};

/*
 * Runs the manifest's programs, several at a time, from a single loop that fills free places,
 * waits briefly for an end and then looks for programs past their time or output limit. Every
 * start leads to one recorded result, whether the program failed to start, ended by itself or was
 * ended. Results are stored at the entry's index, so they come back in manifest order, while
 * progress lines are printed in the order of ending. All contact with the system goes through the
 * platform object, including the clock that the deadlines are measured on.
 */
#include "selftest/self_test_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>

#include "selftest/self_test_report.h"

namespace {

constexpr uint64_t kMsPerSecond = 1000;
// How often the size of each running program's output is looked at: a
// program that floods its output is ended within this time of passing
// kMostOutputBytes.
constexpr uint32_t kOutputCheckMs = 250;
// The results of a thousand tests are a few hundred kilobytes; a file
// larger than this is not what a test program wrote.
constexpr std::size_t kMostResultsBytes = 32u << 20;

// Why a run is completed; anything but kEnded means that the program is still to be ended.
enum class Ending { kEnded, kAtLimit, kFlooded };

// A launched program that has not been completed. entry is its index in the manifest, which is
// also its place in the results; both times are on the platform's clock.
struct Running {
  int run = -1;
  std::size_t entry = 0;
  uint64_t started_ms = 0;
  uint64_t deadline_ms = 0;
};

struct Paths {
  std::string work;
  std::string temp;
  std::string output;
  std::string results;
};

// Called both before the launch and when the results are read, so it must give the same paths each
// time. The parts are simply joined, so scratch_folder has to end with a backslash, and entries
// need different names to get folders of their own.
Paths PathsOf(const std::string& scratch_folder, const ManifestEntry& entry) {
  Paths paths;
  paths.work = scratch_folder + entry.name + "\\";
  paths.temp = paths.work + "temp\\";
  paths.output = paths.work + "output.txt";
  paths.results = paths.work + "results.txt";
  return paths;
}

// Serves one run. It keeps references to the platform and the entries, which must outlive it, and
// has one result slot per entry from the start.
class Runner {
 public:
  Runner(SelfTestPlatform& platform, const std::vector<ManifestEntry>& entries, std::string bundle_folder,
         std::string scratch_folder)
      : platform_(platform),
        entries_(entries),
        bundle_folder_(std::move(bundle_folder)),
        scratch_folder_(std::move(scratch_folder)),
        results_(entries.size()) {}

  std::vector<ProgramResult> Run(unsigned jobs) {
    std::size_t next = 0;
    // Goes on until nothing is left to start or to wait for. A failed start takes no place, so the
    // filling loop moves straight to the next entry. At least one place is allowed even for 0
    // jobs, as otherwise nothing would start and this loop would not end.
    while (next < entries_.size() || !running_.empty()) {
      while (next < entries_.size() && running_.size() < std::max(1u, jobs)) Start(next++);
      // Every remaining start failed, so there is nothing to wait for.
      if (running_.empty()) continue;
      // Sleeps until the nearest deadline or the next output check, whichever is sooner: 90 ms
      // before a deadline it waits 90 ms, 5 s before it 250 ms.
      const int ended = platform_.WaitForAnyEnd(std::min(MsToNextDeadline(), kOutputCheckMs));
      if (ended >= 0) {
        const auto found = std::find_if(running_.begin(), running_.end(),
                                        [&](const Running& running) { return running.run == ended; });
        if (found != running_.end()) Complete(found, Ending::kEnded);
        // Goes back to fill the free place first. Since the wait comes before the limits are
        // checked, a program reported as ended counts as ended even if its deadline has just
        // passed.
        continue;
      }
      const uint64_t now = platform_.NowMs();
      for (auto it = running_.begin(); it != running_.end();) {
        // The deadline is tested first, so a program past both limits is reported as timed out.
        // Complete erases the element, hence the loop continues from the iterator it returns.
        if (it->deadline_ms <= now) {
          it = Complete(it, Ending::kAtLimit);
        } else if (platform_.FileBytes(PathsOf(scratch_folder_, entries_[it->entry]).output) >
                   kMostOutputBytes) {
          it = Complete(it, Ending::kFlooded);
        } else {
          ++it;
        }
      }
    }
    // A member is not moved from on return by itself; the move saves copying all the output texts
    // and leaves this object without results.
    return std::move(results_);
  }

 private:
  uint32_t MsToNextDeadline() {
    uint64_t earliest = std::numeric_limits<uint64_t>::max();
    for (const Running& running : running_) earliest = std::min(earliest, running.deadline_ms);
    const uint64_t now = platform_.NowMs();
    // Compared before subtracting, as the unsigned difference would wrap round for a deadline
    // already past.
    if (earliest <= now) return 0;
    // Kept below the largest 32-bit value, which Windows waits take as "wait forever".
    return static_cast<uint32_t>(
        std::min<uint64_t>(earliest - now, std::numeric_limits<uint32_t>::max() - 1));
  }

  void Start(std::size_t index) {
    const ManifestEntry& entry = entries_[index];
    const Paths paths = PathsOf(scratch_folder_, entry);
    ProgramLaunch launch;
    launch.program_path = bundle_folder_ + entry.program;
    launch.arguments = entry.arguments;
    launch.results_file = paths.results;
    launch.work_folder = paths.work;
    launch.temp_folder = paths.temp;
    launch.output_file = paths.output;

    // The temp folder lies inside the work folder, so the order matters, and the second is not
    // tried when the first fails.
    const bool folders_made = platform_.MakeFolder(paths.work) && platform_.MakeFolder(paths.temp);
    const LaunchOutcome launched = folders_made ? platform_.Launch(launch) : LaunchOutcome{};
    if (!launched.started) {
      ProgramEnd end;
      end.kind = ProgramEnd::Kind::kNotStarted;
      end.system_error = launched.system_error;
      if (!folders_made) end.note = "its scratch folder " + paths.work + " could not be made";
      // Recorded at once, so the entry still gets its result and its progress line.
      Record(index, end);
      return;
    }
    // Read after the launch, so the time spent starting the program does not count against its
    // limit: 180 s gives a deadline 180000 ms from here.
    const uint64_t now = platform_.NowMs();
    running_.push_back(Running{launched.run, index, now, now + entry.time_limit_s * kMsPerSecond});
  }

  std::vector<Running>::iterator Complete(std::vector<Running>::iterator running, Ending ending) {
    // Comes before the files are read, so that whatever the program left running has been ended by
    // then. Flooding is passed as at_limit too, since that program also has to be stopped.
    const FinishOutcome finished = platform_.Finish(running->run, ending != Ending::kEnded);
    ProgramEnd end;
    end.kind = ending == Ending::kAtLimit   ? ProgramEnd::Kind::kTimedOut
               : ending == Ending::kFlooded ? ProgramEnd::Kind::kFlooded
                                            : ProgramEnd::Kind::kExited;
    end.exit_code = finished.exit_code;
    end.elapsed_ms = platform_.NowMs() - running->started_ms;
    end.processes_ended = finished.processes_ended;
    end.note = finished.note;
    // Copied out before the erase, which invalidates the iterator. Record leaves running_ alone,
    // so next is still good when it is returned.
    const std::size_t index = running->entry;
    const auto next = running_.erase(running);
    Record(index, end);
    return next;
  }

  void Record(std::size_t index, ProgramEnd end) {
    const ManifestEntry& entry = entries_[index];
    const Paths paths = PathsOf(scratch_folder_, entry);
    // Whatever a program wrote, the run goes on to the next one: what the
    // system cannot give (memory for its results, say) makes this one's
    // result say so.
    try {
      // Results are read only from a program that ended by itself; one that was stopped may have
      // left a file half written. Its output is read in either case.
      const std::optional<std::string> results =
          end.kind == ProgramEnd::Kind::kExited ? platform_.ReadWholeFile(paths.results, kMostResultsBytes)
                                                : std::nullopt;
      std::optional<FileEnd> output = platform_.ReadFileEnd(paths.output, kOutputTailBytes);
      if (output) end.output_bytes = output->whole_bytes;
      results_[index] =
          ReadProgramResult(entry, end, results, output ? std::move(output->bytes) : std::string());
    } catch (const std::exception& error) {
      // Added after any note from the platform, separated by "; ". The second call then judges the
      // run without results or output, so the slot is filled all the same.
      end.note +=
          std::string(end.note.empty() ? "" : "; ") + "its results could not be read (" + error.what() + ")";
      results_[index] = ReadProgramResult(entry, end, std::nullopt, std::string());
    }
    platform_.Print(ProgramLine(results_[index]));
  }

  SelfTestPlatform& platform_;
  const std::vector<ManifestEntry>& entries_;
  const std::string bundle_folder_;
  const std::string scratch_folder_;
  std::vector<Running> running_;
  std::vector<ProgramResult> results_;
};

}  // namespace

// The paths are joined to file names as they are, so both folders must end with a backslash. The
// call returns only when every program has been completed.
std::vector<ProgramResult> RunTestPrograms(SelfTestPlatform& platform,
                                           const std::vector<ManifestEntry>& entries,
                                           const std::string& bundle_folder,
                                           const std::string& scratch_folder, unsigned jobs) {
  return Runner(platform, entries, bundle_folder, scratch_folder).Run(jobs);
}

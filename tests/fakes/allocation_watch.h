#pragma once

#include <cstddef>
#include <vector>

#include "recording_log_sink.h"
#include "support/allocation.h"
#include "support/out_of_memory.h"

namespace allocation_watch_detail {
inline std::vector<std::size_t> requested;
inline std::size_t failing_units = 0;
inline bool fail_all = false;

inline bool Fails(std::size_t units) {
  requested.push_back(units);
  return fail_all || (failing_units != 0 && units == failing_units);
}
}  // namespace allocation_watch_detail

// For one scope: records the size of every text block asked for and makes
// the blocks of one size, or all of them, fail.
class AllocationWatch {
 public:
  AllocationWatch() {
    Clear();
    allocation_watch_detail::failing_units = 0;
    allocation_watch_detail::fail_all = false;
    SetAllocationFailurePredicate(&allocation_watch_detail::Fails);
  }
  ~AllocationWatch() { SetAllocationFailurePredicate(nullptr); }
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  void FailBlocksOf(std::size_t units) { allocation_watch_detail::failing_units = units; }
  void FailAll() { allocation_watch_detail::fail_all = true; }
  void FailNothing() {
    allocation_watch_detail::failing_units = 0;
    allocation_watch_detail::fail_all = false;
  }
  void Clear() { allocation_watch_detail::requested.clear(); }
  const std::vector<std::size_t>& Requested() const { return allocation_watch_detail::requested; }
};

// For one scope: the strings' out-of-memory reports go to a recorder, as the
// client's entry sends them to its log.
class LogCapture {
 public:
  LogCapture() { InstallOutOfMemoryHandler(&LogOutOfMemory, &sink_); }
  ~LogCapture() { InstallOutOfMemoryHandler(nullptr, nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  RecordingLogSink& sink() { return sink_; }
  const std::vector<std::u16string>& texts() const { return sink_.texts; }

 private:
  RecordingLogSink sink_;
};

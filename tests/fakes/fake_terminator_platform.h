#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "terminator/terminator_platform.h"

// Records every call the watch makes, in order, as short texts ("open 40
// access 0x101001", "wait 10000", "sleep 10000", "terminate 4294967295",
// "close 40"; ProcessId() is not recorded), and answers from a script.
// Nothing really waits or sleeps.
class FakeTerminatorPlatform : public TerminatorPlatform {
 public:
  // Answers to the opens in turn: 0 grants, any other value fails with that
  // error code. Once the script is used up every open is granted.
  std::vector<uint32_t> open_errors;
  // Outcomes of the waits in turn; once used up every wait times out. A
  // handle without SYNCHRONIZE fails every wait, as the system's does, and
  // takes nothing from this script.
  std::vector<ProcessWaitOutcome> wait_outcomes;
  // What ProcessId() answers for the granted handles in turn. Once used up:
  // the identifier opened when the handle has the query right, 0 without it
  // (the system refuses to say).
  std::vector<uint32_t> handle_process_ids;
  // 0 lets the termination succeed; otherwise it fails with this code.
  uint32_t terminate_error = 0;
  // The system's messages by error code; a code without one has no message.
  std::map<uint32_t, std::u16string> messages;

  std::vector<std::string> calls;
  std::vector<std::u16string> debug_texts;
  int open_handles = 0;
  int most_open_handles = 0;

  OpenResult Open(uint32_t process_id, uint32_t access) override {
    char line[64];
    std::snprintf(line, sizeof line, "open %lu access 0x%lx", static_cast<unsigned long>(process_id),
                  static_cast<unsigned long>(access));
    calls.emplace_back(line);
    const uint32_t error = opens_ < open_errors.size() ? open_errors[opens_] : 0;
    ++opens_;
    OpenResult result;
    if (error != 0) {
      result.error = error;
      return result;
    }
    const std::size_t granted = granted_++;
    uint32_t handle_id = (access & kQueryLimitedInformationAccess) != 0 ? process_id : 0;
    if (granted < handle_process_ids.size()) handle_id = handle_process_ids[granted];
    result.process = std::make_unique<Process>(*this, process_id, access, handle_id);
    return result;
  }

  void Sleep(uint32_t milliseconds) override { calls.push_back("sleep " + std::to_string(milliseconds)); }

  void DebugOutput(const char16_t* text) override { debug_texts.emplace_back(text); }

  bool Lookup(uint32_t code, std::u16string& message) const override {
    const auto found = messages.find(code);
    if (found == messages.end()) return false;
    message = found->second;
    return true;
  }

  // How often the recorded calls hold exactly this text.
  std::size_t Count(const std::string& call) const {
    std::size_t count = 0;
    for (const std::string& recorded : calls) count += recorded == call ? 1 : 0;
    return count;
  }

 private:
  class Process : public WatchedProcess {
   public:
    Process(FakeTerminatorPlatform& fake, uint32_t process_id, uint32_t access, uint32_t handle_id)
        : fake_(fake), process_id_(process_id), access_(access), handle_id_(handle_id) {
      ++fake_.open_handles;
      if (fake_.open_handles > fake_.most_open_handles) fake_.most_open_handles = fake_.open_handles;
    }
    ~Process() override {
      --fake_.open_handles;
      fake_.calls.push_back("close " + std::to_string(process_id_));
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    ProcessWaitOutcome Wait(uint32_t milliseconds) override {
      fake_.calls.push_back("wait " + std::to_string(milliseconds));
      if ((access_ & kSynchronizeAccess) == 0) return ProcessWaitOutcome::kFailed;
      const std::size_t index = fake_.waits_++;
      return index < fake_.wait_outcomes.size() ? fake_.wait_outcomes[index] : ProcessWaitOutcome::kTimedOut;
    }

    TerminateResult Terminate(uint32_t exit_code) override {
      fake_.calls.push_back("terminate " + std::to_string(exit_code));
      TerminateResult result;
      result.succeeded = fake_.terminate_error == 0;
      result.error = fake_.terminate_error;
      return result;
    }

    uint32_t ProcessId() override { return handle_id_; }

   private:
    FakeTerminatorPlatform& fake_;
    uint32_t process_id_;
    uint32_t access_;
    uint32_t handle_id_;
  };

  std::size_t opens_ = 0;
  std::size_t granted_ = 0;
  std::size_t waits_ = 0;
};

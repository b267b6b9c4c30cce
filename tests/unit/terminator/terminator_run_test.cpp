#include "terminator/terminator_run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "fake_terminator_platform.h"
#include "options/option_store.h"
#include "support/allocation.h"

namespace {

// PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
const std::string kOpenHeld = "open 40 access 0x101001";
const std::string kOpenTerminateOnly = "open 40 access 0x1";
const std::string kWait = "wait 10000";
const std::string kLookBeforeTerminating = "wait 0";
const std::string kSleep = "sleep 10000";
const std::string kTerminate = "terminate 4294967295";
const std::string kClose = "close 40";
const std::u16string kRefusedOpenText =
    u"vqKillPID: process 40 may not be opened (error code 5), so it is not watched";

using Calls = std::vector<std::string>;

// The calls of a held-handle watch that times out: the open, waits, a look
// whether the process has ended meanwhile, then the one termination and the
// close.
Calls HeldWatchThatTimesOut(std::size_t waits) {
  Calls calls{kOpenHeld};
  calls.insert(calls.end(), waits, kWait);
  calls.insert(calls.end(), {kLookBeforeTerminating, kTerminate, kClose});
  return calls;
}

// The calls of reopening cycles: the handle closed, the sleep, the open.
void AppendReopenings(Calls& calls, std::size_t cycles) {
  for (std::size_t i = 0; i < cycles; ++i) calls.insert(calls.end(), {kClose, kSleep, kOpenTerminateOnly});
}

class TerminatorRun : public ::testing::Test {
 protected:
  void TearDown() override { SetAllocationFailurePredicate(nullptr); }

  // The options as ParseCommandLine leaves them: the program path, then the
  // given tokens.
  void SetCommandLine(const std::vector<std::u16string>& tokens) {
    options_.Clear();
    options_.Append(u"C:\\tools\\vqKillPID.exe");
    for (const std::u16string& token : tokens) options_.Append(token);
  }

  // Runs the watch and checks what holds on every path: the exit code, and no
  // handle left open or held twice.
  void Run(FakeTerminatorPlatform& fake) const {
    EXPECT_EQ(-1, RunTerminator(options_, fake));
    EXPECT_EQ(0, fake.open_handles);
    EXPECT_LE(fake.most_open_handles, 1);
  }

  OptionStore options_;
};

TEST_F(TerminatorRun, WaitsOnceForEveryTenSecondsOfTheTimeOutThenTerminates) {
  const struct {
    std::vector<std::u16string> timeout_option;
    std::size_t waits;
  } kCases[] = {
      {{}, 180},  // absent: 30 minutes
      {{u"/KILL_PID_TIMEOUT:"}, 180},
      {{u"/KILL_PID_TIMEOUT:0"}, 180},
      {{u"/KILL_PID_TIMEOUT:ten"}, 180},
      {{u"/kill_pid_timeout:1"}, 6},
      {{u"/KILL_PID_TIMEOUT:2"}, 12},
      {{u"/KILL_PID_TIMEOUT:-5"}, 0},  // 0 ms: terminated in the first cycle
      {{u"/KILL_PID_TIMEOUT:-2147483648"}, 0},
      {{u"/KILL_PID_TIMEOUT:35791"}, 214746},       // 2147460000 ms
      {{u"/KILL_PID_TIMEOUT:35792"}, 214749},       // clamped to 2147483647 ms
      {{u"/KILL_PID_TIMEOUT:2147483647"}, 214749},  // clamped
      {{u"/KILL_PID_TIMEOUT:99999999999"}, 214749},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.waits);
    std::vector<std::u16string> options = c.timeout_option;
    options.insert(options.begin(), u"/KILL_PID:40");
    SetCommandLine(options);
    FakeTerminatorPlatform fake;
    Run(fake);
    EXPECT_EQ(HeldWatchThatTimesOut(c.waits), fake.calls);
    EXPECT_TRUE(fake.debug_texts.empty());
  }
}

TEST_F(TerminatorRun, OpensNothingWithoutAnIdentifierAboveZero) {
  const std::vector<std::u16string> kCases[] = {
      {},
      {u"/KILL_PID:0"},
      {u"/KILL_PID:-7"},
      {u"/KILL_PID:12x"},
      {u"/KILL_PID:"},
      {u"/KILL_PID"},
      {u"/KILL_PID:abc", u"/KILL_PID:12"},  // the first occurrence counts
      {u"/KILL_PID_TIMEOUT:5"},
  };
  for (const auto& options : kCases) {
    SetCommandLine(options);
    FakeTerminatorPlatform fake;
    Run(fake);
    EXPECT_TRUE(fake.calls.empty()) << ::testing::PrintToString(fake.calls);
  }
}

TEST_F(TerminatorRun, EndsAtOnceWhenTheProcessCannotBeOpened) {
  const struct {
    std::vector<uint32_t> open_errors;
    Calls calls;
    std::vector<std::u16string> debug_texts;
  } kCases[] = {
      {{87}, {kOpenHeld}, {}},  // the identifier names no process
      {{6}, {kOpenHeld}, {}},
      // Not even PROCESS_TERMINATE is granted: a live process goes unwatched.
      {{5, 5}, {kOpenHeld, kOpenTerminateOnly}, {kRefusedOpenText}},
      {{5, 87}, {kOpenHeld, kOpenTerminateOnly}, {}},  // gone between the two opens
  };
  for (const auto& c : kCases) {
    SetCommandLine({u"/KILL_PID:40", u"/KILL_PID_TIMEOUT:-5"});
    FakeTerminatorPlatform fake;
    fake.open_errors = c.open_errors;
    Run(fake);
    EXPECT_EQ(c.calls, fake.calls);
    EXPECT_EQ(c.debug_texts, fake.debug_texts);
  }
}

// Windows ignores the two low bits of an identifier when it opens a process,
// so /KILL_PID:41 opens process 40. Whatever handle is not of the identifier
// asked for is closed again at once, as if no process had that identifier.
TEST_F(TerminatorRun, LeavesAProcessAloneThatWasOpenedByAnotherIdentifier) {
  const struct {
    const char* name;
    std::u16string pid_option;
    std::vector<uint32_t> open_errors;
    std::vector<uint32_t> handle_process_ids;
    Calls calls;
  } kCases[] = {
      {"HeldHandleOfANeighbour", u"/KILL_PID:41", {}, {40}, {"open 41 access 0x101001", "close 41"}},
      {"HeldHandleOfAnyOther", u"/KILL_PID:40", {}, {48}, {kOpenHeld, kClose}},
      // Without the right to ask, only a multiple of 4 is sure to be its own process.
      {"TerminateOnlyHandleOfAnIdentifierWindowsNeverGives",
       u"/KILL_PID:43",
       {5},
       {},
       {"open 43 access 0x101001", "open 43 access 0x1", "close 43"}},
      {"ReopenedHandleOfAnother",
       u"/KILL_PID:40",
       {5},
       {0, 44},
       {kOpenHeld, kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly, kClose}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetCommandLine({c.pid_option, u"/KILL_PID_TIMEOUT:1"});
    FakeTerminatorPlatform fake;
    fake.open_errors = c.open_errors;
    fake.handle_process_ids = c.handle_process_ids;
    Run(fake);
    EXPECT_EQ(c.calls, fake.calls);
    EXPECT_TRUE(fake.debug_texts.empty());
  }
}

TEST_F(TerminatorRun, EndsWithoutTerminatingWhenTheProcessEnds) {
  const struct {
    std::u16string timeout_option;
    std::size_t timed_out_waits;     // before the wait or look that sees the end
    bool ends_before_the_last_look;  // the time-out has run out, the termination is still to come
  } kCases[] = {
      {u"/KILL_PID_TIMEOUT:30", 2, false},
      {u"/KILL_PID_TIMEOUT:30", 0, false},
      {u"/KILL_PID_TIMEOUT:1", 5, false},  // the last wait before the time-out runs out
      // Windows would refuse to terminate it, and the refusal would be reported
      // for a process that simply ended at the last moment.
      {u"/KILL_PID_TIMEOUT:1", 6, true},
      {u"/KILL_PID_TIMEOUT:-5", 0, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.timed_out_waits);
    SetCommandLine({u"/KILL_PID:40", c.timeout_option});
    FakeTerminatorPlatform fake;
    fake.wait_outcomes.assign(c.timed_out_waits, ProcessWaitOutcome::kTimedOut);
    fake.wait_outcomes.push_back(ProcessWaitOutcome::kEnded);
    fake.terminate_error = 5;
    Run(fake);
    Calls expected{kOpenHeld};
    expected.insert(expected.end(), c.timed_out_waits, kWait);
    expected.push_back(c.ends_before_the_last_look ? kLookBeforeTerminating : kWait);
    expected.push_back(kClose);
    EXPECT_EQ(expected, fake.calls);
    EXPECT_TRUE(fake.debug_texts.empty());
  }
}

// A handle that cannot be waited on would turn every cycle into a sleep while
// the process's end went unnoticed; the reopening cycle sees it at the next open.
TEST_F(TerminatorRun, ARefusedWaitHandsTheRestOfTheWatchToTheReopeningCycle) {
  const struct {
    const char* name;
    std::vector<uint32_t> open_errors;
    std::size_t reopenings;
    Calls last_calls;
  } kCases[] = {
      {"TerminatedWhenTheTimeOutRunsOut", {}, 5, {kLookBeforeTerminating, kTerminate, kClose}},
      {"EndsWhenTheProcessIsGone", {0, 87}, 1, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetCommandLine({u"/KILL_PID:40", u"/KILL_PID_TIMEOUT:1"});
    FakeTerminatorPlatform fake;
    fake.open_errors = c.open_errors;
    fake.wait_outcomes = {ProcessWaitOutcome::kTimedOut, ProcessWaitOutcome::kFailed};
    Run(fake);
    Calls expected{kOpenHeld, kWait, kWait};
    AppendReopenings(expected, c.reopenings);
    expected.insert(expected.end(), c.last_calls.begin(), c.last_calls.end());
    EXPECT_EQ(expected, fake.calls);
  }
}

// Shuts off every text allocation, so that the system's message cannot be had.
bool NoMemory(std::size_t) { return true; }

TEST_F(TerminatorRun, ReportsAFailedTerminationOnceOnTheDebugChannel) {
  const struct {
    uint32_t error;
    bool out_of_memory;
    std::u16string text;
  } kCases[] = {
      {5, false, u"terminaing process 40 failed:\nError code (5):  - Access denied. (5)- "},
      {0xC0000022, false,  // no system message; the code prints as signed 32-bit
       u"terminaing process 40 failed:\nError code (-1073741790):  - LastError (-1073741790)- "},
      {5, true, u"terminaing process 40 failed:\nError code (5):  - - "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    SetCommandLine({u"/KILL_PID:40", u"/KILL_PID_TIMEOUT:-5"});
    FakeTerminatorPlatform fake;
    fake.terminate_error = c.error;
    fake.messages[5] = u"\r\nAccess denied.\r\n";
    SetAllocationFailurePredicate(c.out_of_memory ? &NoMemory : nullptr);
    Run(fake);
    SetAllocationFailurePredicate(nullptr);
    EXPECT_EQ((Calls{kOpenHeld, kLookBeforeTerminating, kTerminate, kClose}),
              fake.calls);  // one attempt, no retry
    EXPECT_EQ(std::vector<std::u16string>{c.text}, fake.debug_texts);
  }
}

TEST_F(TerminatorRun, WithoutSynchronizeReopensEachCycleAndEndsWhenAnOpenFails) {
  const struct {
    uint32_t last_open_error;
    std::vector<std::u16string> debug_texts;
  } kCases[] = {
      {87, {}},
      // Still there, but no longer to be opened.
      {5, {kRefusedOpenText}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.last_open_error);
    SetCommandLine({u"/KILL_PID:40"});
    FakeTerminatorPlatform fake;
    fake.open_errors = {5, 0, 0, 0, c.last_open_error};
    Run(fake);
    EXPECT_EQ((Calls{kOpenHeld, kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly, kClose, kSleep,
                     kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly}),
              fake.calls);
    EXPECT_EQ(c.debug_texts, fake.debug_texts);
  }
}

TEST_F(TerminatorRun, WithoutSynchronizeTerminatesAfterTheTimeOut) {
  const struct {
    std::u16string timeout_option;
    std::size_t sleeps;
  } kCases[] = {
      {u"/KILL_PID_TIMEOUT:1", 6},
      {u"/KILL_PID_TIMEOUT:-5", 0},
      {u"/KILL_PID_TIMEOUT:0", 180},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.sleeps);
    SetCommandLine({u"/KILL_PID:40", c.timeout_option});
    FakeTerminatorPlatform fake;
    fake.open_errors = {5};
    Run(fake);
    Calls expected{kOpenHeld, kOpenTerminateOnly};
    AppendReopenings(expected, c.sleeps);
    // The look before terminating cannot be made on this handle: it is tried and the attempt follows.
    expected.insert(expected.end(), {kLookBeforeTerminating, kTerminate, kClose});
    EXPECT_EQ(expected, fake.calls);
    EXPECT_EQ(0u, fake.Count(kWait));
  }
}

}  // namespace

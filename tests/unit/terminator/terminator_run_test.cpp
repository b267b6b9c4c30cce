#include "terminator/terminator_run.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fake_terminator_platform.h"
#include "options/option_store.h"
#include "support/allocation.h"

namespace {

const std::string kOpenHeld = "open 42 access 0x100001";  // PROCESS_TERMINATE | SYNCHRONIZE
const std::string kOpenTerminateOnly = "open 42 access 0x1";
const std::string kWait = "wait 10000";
const std::string kSleep = "sleep 10000";
const std::string kTerminate = "terminate 4294967295";
const std::string kClose = "close 42";

using Calls = std::vector<std::string>;

// The calls of a held-handle watch that times out: the open, waits, then the
// one termination and the close.
Calls HeldWatchThatTimesOut(std::size_t waits) {
  Calls calls{kOpenHeld};
  calls.insert(calls.end(), waits, kWait);
  calls.insert(calls.end(), {kTerminate, kClose});
  return calls;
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
    options.insert(options.begin(), u"/KILL_PID:42");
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
  } kCases[] = {
      {{87}, {kOpenHeld}},  // the identifier names no process
      {{6}, {kOpenHeld}},
      {{5, 5}, {kOpenHeld, kOpenTerminateOnly}},   // not even PROCESS_TERMINATE is granted
      {{5, 87}, {kOpenHeld, kOpenTerminateOnly}},  // gone between the two opens
  };
  for (const auto& c : kCases) {
    SetCommandLine({u"/KILL_PID:42", u"/KILL_PID_TIMEOUT:-5"});
    FakeTerminatorPlatform fake;
    fake.open_errors = c.open_errors;
    Run(fake);
    EXPECT_EQ(c.calls, fake.calls);
  }
}

TEST_F(TerminatorRun, EndsWithoutTerminatingWhenTheProcessEndsDuringAWait) {
  const struct {
    std::u16string timeout_option;
    std::size_t ending_wait;  // 1 for the first
  } kCases[] = {
      {u"/KILL_PID_TIMEOUT:30", 3},
      {u"/KILL_PID_TIMEOUT:30", 1},
      {u"/KILL_PID_TIMEOUT:1", 6},  // the last wait before the time-out runs out
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ending_wait);
    SetCommandLine({u"/KILL_PID:42", c.timeout_option});
    FakeTerminatorPlatform fake;
    fake.wait_outcomes.assign(c.ending_wait - 1, ProcessWaitOutcome::kTimedOut);
    fake.wait_outcomes.push_back(ProcessWaitOutcome::kEnded);
    Run(fake);
    Calls expected{kOpenHeld};
    expected.insert(expected.end(), c.ending_wait, kWait);
    expected.push_back(kClose);
    EXPECT_EQ(expected, fake.calls);
  }
}

TEST_F(TerminatorRun, ARefusedWaitIsSleptOutSoTheCyclesKeepTheirLength) {
  SetCommandLine({u"/KILL_PID:42", u"/KILL_PID_TIMEOUT:1"});
  FakeTerminatorPlatform fake;
  fake.wait_outcomes = {ProcessWaitOutcome::kTimedOut, ProcessWaitOutcome::kFailed,
                        ProcessWaitOutcome::kFailed};
  Run(fake);
  EXPECT_EQ((Calls{kOpenHeld, kWait, kWait, kSleep, kWait, kSleep, kWait, kWait, kWait, kTerminate, kClose}),
            fake.calls);
}

// Shuts off every text allocation, so that the system's message cannot be had.
bool NoMemory(std::size_t) { return true; }

TEST_F(TerminatorRun, ReportsAFailedTerminationOnceOnTheDebugChannel) {
  const struct {
    uint32_t error;
    bool out_of_memory;
    std::u16string text;
  } kCases[] = {
      {5, false, u"terminaing process 42 failed:\nError code (5):  - Access denied. (5)- "},
      {0xC0000022, false,  // no system message; the code prints as signed 32-bit
       u"terminaing process 42 failed:\nError code (-1073741790):  - LastError (-1073741790)- "},
      {5, true, u"terminaing process 42 failed:\nError code (5):  - - "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    SetCommandLine({u"/KILL_PID:42", u"/KILL_PID_TIMEOUT:-5"});
    FakeTerminatorPlatform fake;
    fake.terminate_error = c.error;
    fake.messages[5] = u"\r\nAccess denied.\r\n";
    SetAllocationFailurePredicate(c.out_of_memory ? &NoMemory : nullptr);
    Run(fake);
    SetAllocationFailurePredicate(nullptr);
    EXPECT_EQ((Calls{kOpenHeld, kTerminate, kClose}), fake.calls);  // one attempt, no retry
    EXPECT_EQ(std::vector<std::u16string>{c.text}, fake.debug_texts);
  }
}

TEST_F(TerminatorRun, WithoutSynchronizeReopensEachCycleAndEndsWhenAnOpenFails) {
  SetCommandLine({u"/KILL_PID:42"});
  FakeTerminatorPlatform fake;
  fake.open_errors = {5, 0, 0, 0, 87};
  Run(fake);
  EXPECT_EQ((Calls{kOpenHeld, kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly, kClose, kSleep,
                   kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly}),
            fake.calls);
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
    SetCommandLine({u"/KILL_PID:42", c.timeout_option});
    FakeTerminatorPlatform fake;
    fake.open_errors = {5};
    Run(fake);
    Calls expected{kOpenHeld, kOpenTerminateOnly};
    for (std::size_t i = 0; i < c.sleeps; ++i)
      expected.insert(expected.end(), {kClose, kSleep, kOpenTerminateOnly});
    expected.insert(expected.end(), {kTerminate, kClose});
    EXPECT_EQ(expected, fake.calls);
    EXPECT_EQ(0u, fake.Count(kWait));
  }
}

}  // namespace

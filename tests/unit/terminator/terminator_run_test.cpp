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

struct TimeoutCase {
  const char* name;
  std::vector<std::u16string> timeout_option;
  std::size_t waits;
};

void PrintTo(const TimeoutCase& row, std::ostream* os) { *os << row.name; }

class TerminatorTimeouts : public TerminatorRun, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(TerminatorTimeouts, WaitOnceForEveryTenSecondsOfTheTimeOutThenTerminate) {
  std::vector<std::u16string> options = GetParam().timeout_option;
  options.insert(options.begin(), u"/KILL_PID:42");
  SetCommandLine(options);
  FakeTerminatorPlatform fake;
  Run(fake);
  EXPECT_EQ(HeldWatchThatTimesOut(GetParam().waits), fake.calls);
  EXPECT_TRUE(fake.debug_texts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, TerminatorTimeouts,
    ::testing::Values(TimeoutCase{"AbsentIsThirtyMinutes", {}, 180},
                      TimeoutCase{"EmptyIsThirtyMinutes", {u"/KILL_PID_TIMEOUT:"}, 180},
                      TimeoutCase{"ZeroIsThirtyMinutes", {u"/KILL_PID_TIMEOUT:0"}, 180},
                      TimeoutCase{"NoNumberIsThirtyMinutes", {u"/KILL_PID_TIMEOUT:ten"}, 180},
                      TimeoutCase{"OneMinuteLowerCase", {u"/kill_pid_timeout:1"}, 6},
                      TimeoutCase{"TwoMinutes", {u"/KILL_PID_TIMEOUT:2"}, 12},
                      // 0 ms: terminated in the first cycle.
                      TimeoutCase{"NegativeIsNoTime", {u"/KILL_PID_TIMEOUT:-5"}, 0},
                      TimeoutCase{"MostNegativeIsNoTime", {u"/KILL_PID_TIMEOUT:-2147483648"}, 0},
                      // 2147460000 ms.
                      TimeoutCase{"LargestThatFits", {u"/KILL_PID_TIMEOUT:35791"}, 214746},
                      // Clamped to 2147483647 ms.
                      TimeoutCase{"FirstThatIsClamped", {u"/KILL_PID_TIMEOUT:35792"}, 214749},
                      TimeoutCase{"LargestNumberIsClamped", {u"/KILL_PID_TIMEOUT:2147483647"}, 214749},
                      TimeoutCase{"ElevenNinesAreClamped", {u"/KILL_PID_TIMEOUT:99999999999"}, 214749}),
    CaseName());

struct NoIdentifierCase {
  const char* name;
  std::vector<std::u16string> options;
};

void PrintTo(const NoIdentifierCase& row, std::ostream* os) { *os << row.name; }

class TerminatorWithoutIdentifier : public TerminatorRun,
                                    public ::testing::WithParamInterface<NoIdentifierCase> {};

TEST_P(TerminatorWithoutIdentifier, OpensNothingWithoutAnIdentifierAboveZero) {
  SetCommandLine(GetParam().options);
  FakeTerminatorPlatform fake;
  Run(fake);
  EXPECT_TRUE(fake.calls.empty()) << ::testing::PrintToString(fake.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Identifiers, TerminatorWithoutIdentifier,
    ::testing::Values(NoIdentifierCase{"NoOptions", {}}, NoIdentifierCase{"Zero", {u"/KILL_PID:0"}},
                      NoIdentifierCase{"Negative", {u"/KILL_PID:-7"}},
                      NoIdentifierCase{"TrailingLetter", {u"/KILL_PID:12x"}},
                      NoIdentifierCase{"EmptyValue", {u"/KILL_PID:"}},
                      NoIdentifierCase{"NoColon", {u"/KILL_PID"}},
                      // The first occurrence counts.
                      NoIdentifierCase{"FirstOccurrenceInvalid", {u"/KILL_PID:abc", u"/KILL_PID:12"}},
                      NoIdentifierCase{"TimeOutAlone", {u"/KILL_PID_TIMEOUT:5"}}),
    CaseName());

struct OpenFailureCase {
  const char* name;
  std::vector<uint32_t> open_errors;
  Calls calls;
};

void PrintTo(const OpenFailureCase& row, std::ostream* os) { *os << row.name; }

class TerminatorOpenFailures : public TerminatorRun, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(TerminatorOpenFailures, EndAtOnceWhenTheProcessCannotBeOpened) {
  SetCommandLine({u"/KILL_PID:42", u"/KILL_PID_TIMEOUT:-5"});
  FakeTerminatorPlatform fake;
  fake.open_errors = GetParam().open_errors;
  Run(fake);
  EXPECT_EQ(GetParam().calls, fake.calls);
}

INSTANTIATE_TEST_SUITE_P(Opens, TerminatorOpenFailures,
                         ::testing::Values(
                             // The identifier names no process.
                             OpenFailureCase{"NoSuchProcess", {87}, {kOpenHeld}},
                             OpenFailureCase{"InvalidHandle", {6}, {kOpenHeld}},
                             // Not even PROCESS_TERMINATE is granted.
                             OpenFailureCase{"NoRightGranted", {5, 5}, {kOpenHeld, kOpenTerminateOnly}},
                             // Gone between the two opens.
                             OpenFailureCase{
                                 "GoneBetweenTheOpens", {5, 87}, {kOpenHeld, kOpenTerminateOnly}}),
                         CaseName());

struct EndingCase {
  const char* name;
  std::u16string timeout_option;
  std::size_t ending_wait;  // 1 for the first
};

void PrintTo(const EndingCase& row, std::ostream* os) { *os << row.name; }

class TerminatorEndingProcess : public TerminatorRun, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(TerminatorEndingProcess, EndsWithoutTerminatingWhenTheProcessEndsDuringAWait) {
  SetCommandLine({u"/KILL_PID:42", GetParam().timeout_option});
  FakeTerminatorPlatform fake;
  fake.wait_outcomes.assign(GetParam().ending_wait - 1, ProcessWaitOutcome::kTimedOut);
  fake.wait_outcomes.push_back(ProcessWaitOutcome::kEnded);
  Run(fake);
  Calls expected{kOpenHeld};
  expected.insert(expected.end(), GetParam().ending_wait, kWait);
  expected.push_back(kClose);
  EXPECT_EQ(expected, fake.calls);
}

INSTANTIATE_TEST_SUITE_P(Endings, TerminatorEndingProcess,
                         ::testing::Values(EndingCase{"DuringTheThirdWait", u"/KILL_PID_TIMEOUT:30", 3},
                                           EndingCase{"DuringTheFirstWait", u"/KILL_PID_TIMEOUT:30", 1},
                                           // The last wait before the time-out runs out.
                                           EndingCase{"DuringTheLastWait", u"/KILL_PID_TIMEOUT:1", 6}),
                         CaseName());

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

struct FailedTerminationCase {
  const char* name;
  uint32_t error;
  bool out_of_memory;
  std::u16string text;
};

void PrintTo(const FailedTerminationCase& row, std::ostream* os) { *os << row.name; }

class TerminatorFailedTermination : public TerminatorRun,
                                    public ::testing::WithParamInterface<FailedTerminationCase> {};

TEST_P(TerminatorFailedTermination, IsReportedOnceOnTheDebugChannel) {
  SetCommandLine({u"/KILL_PID:42", u"/KILL_PID_TIMEOUT:-5"});
  FakeTerminatorPlatform fake;
  fake.terminate_error = GetParam().error;
  fake.messages[5] = u"\r\nAccess denied.\r\n";
  SetAllocationFailurePredicate(GetParam().out_of_memory ? &NoMemory : nullptr);
  Run(fake);
  SetAllocationFailurePredicate(nullptr);
  EXPECT_EQ((Calls{kOpenHeld, kTerminate, kClose}), fake.calls);  // one attempt, no retry
  EXPECT_EQ(std::vector<std::u16string>{GetParam().text}, fake.debug_texts);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TerminatorFailedTermination,
    ::testing::Values(
        FailedTerminationCase{"AccessDenied", 5, false,
                              u"terminaing process 42 failed:\nError code (5):  - Access denied. (5)- "},
        // No system message; the code prints as signed 32-bit.
        FailedTerminationCase{
            "CodeWithoutMessage", 0xC0000022, false,
            u"terminaing process 42 failed:\nError code (-1073741790):  - LastError (-1073741790)- "},
        FailedTerminationCase{"NoMemoryForTheMessage", 5, true,
                              u"terminaing process 42 failed:\nError code (5):  - - "}),
    CaseName());

TEST_F(TerminatorRun, WithoutSynchronizeReopensEachCycleAndEndsWhenAnOpenFails) {
  SetCommandLine({u"/KILL_PID:42"});
  FakeTerminatorPlatform fake;
  fake.open_errors = {5, 0, 0, 0, 87};
  Run(fake);
  EXPECT_EQ((Calls{kOpenHeld, kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly, kClose, kSleep,
                   kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly}),
            fake.calls);
}

struct ReopeningCase {
  const char* name;
  std::u16string timeout_option;
  std::size_t sleeps;
};

void PrintTo(const ReopeningCase& row, std::ostream* os) { *os << row.name; }

class TerminatorWithoutSynchronize : public TerminatorRun,
                                     public ::testing::WithParamInterface<ReopeningCase> {};

TEST_P(TerminatorWithoutSynchronize, TerminatesAfterTheTimeOut) {
  SetCommandLine({u"/KILL_PID:42", GetParam().timeout_option});
  FakeTerminatorPlatform fake;
  fake.open_errors = {5};
  Run(fake);
  Calls expected{kOpenHeld, kOpenTerminateOnly};
  for (std::size_t i = 0; i < GetParam().sleeps; ++i)
    expected.insert(expected.end(), {kClose, kSleep, kOpenTerminateOnly});
  expected.insert(expected.end(), {kTerminate, kClose});
  EXPECT_EQ(expected, fake.calls);
  EXPECT_EQ(0u, fake.Count(kWait));
}

INSTANTIATE_TEST_SUITE_P(Timeouts, TerminatorWithoutSynchronize,
                         ::testing::Values(ReopeningCase{"OneMinute", u"/KILL_PID_TIMEOUT:1", 6},
                                           ReopeningCase{"NegativeIsNoTime", u"/KILL_PID_TIMEOUT:-5", 0},
                                           ReopeningCase{"ZeroIsThirtyMinutes", u"/KILL_PID_TIMEOUT:0", 180}),
                         CaseName());

}  // namespace

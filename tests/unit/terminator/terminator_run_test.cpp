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
// The smaller request, PROCESS_TERMINATE alone, made when the full one is refused with error 5 and
// again at reopenings.
const std::string kOpenTerminateOnly = "open 40 access 0x1";
const std::string kWait = "wait 10000";
// A wait of 0 returns at once, so it only asks whether the process has ended.
const std::string kLookBeforeTerminating = "wait 0";
const std::string kSleep = "sleep 10000";
// The exit code is -1 seen as an unsigned 32-bit number.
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
  // A cycle begins by closing the handle before it, and its last entry is an open that may succeed
  // or fail; the caller adds what follows.
  for (std::size_t i = 0; i < cycles; ++i) calls.insert(calls.end(), {kClose, kSleep, kOpenTerminateOnly});
}

class TerminatorRun : public ::testing::Test {
 protected:
  // The predicate outlives the fixture, so one left by a test would refuse memory in the tests
  // after it.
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
    // The result is -1 whether the process was terminated, ended by itself or was not opened, so
    // what happened has to be read from the fake's log.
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

TEST_P(TerminatorTimeouts, WaitsOnceForEveryTenSecondsOfTheTimeOutThenTerminates) {
  std::vector<std::u16string> options = GetParam().timeout_option;
  options.insert(options.begin(), u"/KILL_PID:40");
  SetCommandLine(options);
  FakeTerminatorPlatform fake;
  Run(fake);
  // An empty wait script makes the fake report time-outs, so the watch runs until its time is used
  // up.
  EXPECT_EQ(HeldWatchThatTimesOut(GetParam().waits), fake.calls);
  EXPECT_TRUE(fake.debug_texts.empty());
}

// The waits are the time-out in milliseconds divided by 10000, rounded up. Thirty minutes are
// 1800000 ms, so 180; one minute is 60000 ms, so exactly 6 with no seventh. At the clamp,
// 2147483647 ms leave 3647 ms after 214748 waits, and one more full wait covers them. 35792
// minutes would be 2147520000 ms, beyond a signed 32-bit number, so a 32-bit multiplication before
// the clamp would overflow.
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

// A value with a trailing letter is rejected whole, not cut to 12, since a misread identifier
// could name another process. An invalid first occurrence is not replaced by a valid later one.
// /KILL_PID_TIMEOUT:5 begins with the same letters as /KILL_PID but must not be taken for it.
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
  // One error for each open in order; 0 grants the open, and opens past the end of the list are
  // granted.
  std::vector<uint32_t> open_errors;
  Calls calls;
  std::vector<std::u16string> debug_texts;
};

void PrintTo(const OpenFailureCase& row, std::ostream* os) { *os << row.name; }

class TerminatorOpenFailures : public TerminatorRun, public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(TerminatorOpenFailures, EndsAtOnceWhenTheProcessCannotBeOpened) {
  SetCommandLine({u"/KILL_PID:40", u"/KILL_PID_TIMEOUT:-5"});
  FakeTerminatorPlatform fake;
  fake.open_errors = GetParam().open_errors;
  Run(fake);
  EXPECT_EQ(GetParam().calls, fake.calls);
  EXPECT_EQ(GetParam().debug_texts, fake.debug_texts);
}

// Among these errors only 5, access denied, leads to the second open with fewer rights; 87 and 6
// end the watch after the first. A report is made just when the last error is 5, because then the
// process may still be alive.
INSTANTIATE_TEST_SUITE_P(
    Opens, TerminatorOpenFailures,
    ::testing::Values(
        // The identifier names no process.
        OpenFailureCase{"NoSuchProcess", {87}, {kOpenHeld}, {}},
        OpenFailureCase{"InvalidHandle", {6}, {kOpenHeld}, {}},
        // Not even PROCESS_TERMINATE is granted: a live process goes unwatched.
        OpenFailureCase{"NoRightGranted", {5, 5}, {kOpenHeld, kOpenTerminateOnly}, {kRefusedOpenText}},
        OpenFailureCase{"GoneBetweenTheOpens", {5, 87}, {kOpenHeld, kOpenTerminateOnly}, {}}),
    CaseName());

struct OtherProcessCase {
  const char* name;
  std::u16string pid_option;
  std::vector<uint32_t> open_errors;
  std::vector<uint32_t> handle_process_ids;
  Calls calls;
};

void PrintTo(const OtherProcessCase& row, std::ostream* os) { *os << row.name; }

class TerminatorOtherProcess : public TerminatorRun,
                               public ::testing::WithParamInterface<OtherProcessCase> {};

// Windows ignores the two low bits of an identifier when it opens a process,
// so /KILL_PID:41 opens process 40. Whatever handle is not of the identifier
// asked for is closed again at once, as if no process had that identifier.
TEST_P(TerminatorOtherProcess, LeavesAProcessAloneThatWasOpenedByAnotherIdentifier) {
  SetCommandLine({GetParam().pid_option, u"/KILL_PID_TIMEOUT:1"});
  FakeTerminatorPlatform fake;
  fake.open_errors = GetParam().open_errors;
  fake.handle_process_ids = GetParam().handle_process_ids;
  Run(fake);
  EXPECT_EQ(GetParam().calls, fake.calls);
  EXPECT_TRUE(fake.debug_texts.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Identifiers, TerminatorOtherProcess,
    ::testing::Values(
        //               name                                                  pid_option       open_errors  handle_process_ids  calls
        OtherProcessCase{"HeldHandleOfANeighbour",                             u"/KILL_PID:41", {},          {40},               {"open 41 access 0x101001", "close 41"}},
        OtherProcessCase{"HeldHandleOfAnyOther",                               u"/KILL_PID:40", {},          {48},               {kOpenHeld, kClose}},
        // Without the right to ask, only a multiple of 4 is sure to be its own process.
        OtherProcessCase{"TerminateOnlyHandleOfAnIdentifierWindowsNeverGives", u"/KILL_PID:43", {5},         {},                 {"open 43 access 0x101001", "open 43 access 0x1", "close 43"}},
        OtherProcessCase{"ReopenedHandleOfAnother",                            u"/KILL_PID:40", {5},         {0, 44},            {kOpenHeld, kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly, kClose}}),
    CaseName());
// clang-format on

struct EndingCase {
  const char* name;
  std::u16string timeout_option;
  std::size_t timed_out_waits;     // before the wait or look that sees the end
  bool ends_before_the_last_look;  // the time-out has run out, the termination is still to come
};

void PrintTo(const EndingCase& row, std::ostream* os) { *os << row.name; }

class TerminatorEndingProcess : public TerminatorRun, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(TerminatorEndingProcess, EndsWithoutTerminatingWhenTheProcessEnds) {
  SetCommandLine({u"/KILL_PID:40", GetParam().timeout_option});
  FakeTerminatorPlatform fake;
  fake.wait_outcomes.assign(GetParam().timed_out_waits, ProcessWaitOutcome::kTimedOut);
  fake.wait_outcomes.push_back(ProcessWaitOutcome::kEnded);
  // Should a termination be tried after all, this refusal would add a debug text as well as a log
  // entry, and both are checked.
  fake.terminate_error = 5;
  Run(fake);
  Calls expected{kOpenHeld};
  expected.insert(expected.end(), GetParam().timed_out_waits, kWait);
  expected.push_back(GetParam().ends_before_the_last_look ? kLookBeforeTerminating : kWait);
  expected.push_back(kClose);
  EXPECT_EQ(expected, fake.calls);
  EXPECT_TRUE(fake.debug_texts.empty());
}

// One minute allows six waits. Five time-outs leave the sixth wait to see the end; six use up the
// time, so the wait of 0 sees it. With -5 there are no waits, and that look is the first thing
// done after the open.
INSTANTIATE_TEST_SUITE_P(
    Endings, TerminatorEndingProcess,
    ::testing::Values(EndingCase{"DuringTheThirdWait", u"/KILL_PID_TIMEOUT:30", 2, false},
                      EndingCase{"DuringTheFirstWait", u"/KILL_PID_TIMEOUT:30", 0, false},
                      // The last wait before the time-out runs out.
                      EndingCase{"DuringTheLastWait", u"/KILL_PID_TIMEOUT:1", 5, false},
                      // Windows would refuse to terminate it, and the refusal would be reported
                      // for a process that simply ended at the last moment.
                      EndingCase{"AtTheLookAfterTheTimeOut", u"/KILL_PID_TIMEOUT:1", 6, true},
                      EndingCase{"AtTheOnlyLookOfANegativeTimeOut", u"/KILL_PID_TIMEOUT:-5", 0, true}),
    CaseName());

struct RefusedWaitCase {
  const char* name;
  std::vector<uint32_t> open_errors;
  std::size_t reopenings;
  Calls last_calls;
};

void PrintTo(const RefusedWaitCase& row, std::ostream* os) { *os << row.name; }

class TerminatorRefusedWait : public TerminatorRun, public ::testing::WithParamInterface<RefusedWaitCase> {};

// A handle that cannot be waited on would turn every cycle into a sleep while
// the process's end went unnoticed; the reopening cycle sees it at the next open.
TEST_P(TerminatorRefusedWait, HandsTheRestOfTheWatchToTheReopeningCycle) {
  SetCommandLine({u"/KILL_PID:40", u"/KILL_PID_TIMEOUT:1"});
  FakeTerminatorPlatform fake;
  fake.open_errors = GetParam().open_errors;
  fake.wait_outcomes = {ProcessWaitOutcome::kTimedOut, ProcessWaitOutcome::kFailed};
  Run(fake);
  Calls expected{kOpenHeld, kWait, kWait};
  AppendReopenings(expected, GetParam().reopenings);
  expected.insert(expected.end(), GetParam().last_calls.begin(), GetParam().last_calls.end());
  EXPECT_EQ(expected, fake.calls);
}

// In the first row one good wait and five sleeps of ten seconds make up the minute; the failed
// wait costs no time. In the second the first reopening answers 87, so no handle is left to look
// at, terminate or close.
INSTANTIATE_TEST_SUITE_P(Waits, TerminatorRefusedWait,
                         ::testing::Values(RefusedWaitCase{"TerminatedWhenTheTimeOutRunsOut",
                                                           {},
                                                           5,
                                                           {kLookBeforeTerminating, kTerminate, kClose}},
                                           RefusedWaitCase{"EndsWhenTheProcessIsGone", {0, 87}, 1, {}}),
                         CaseName());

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
  SetCommandLine({u"/KILL_PID:40", u"/KILL_PID_TIMEOUT:-5"});
  FakeTerminatorPlatform fake;
  fake.terminate_error = GetParam().error;
  // The line breaks around the message must not reach the report, which is expected to hold just
  // the sentence.
  fake.messages[5] = u"\r\nAccess denied.\r\n";
  SetAllocationFailurePredicate(GetParam().out_of_memory ? &NoMemory : nullptr);
  Run(fake);
  SetAllocationFailurePredicate(nullptr);
  EXPECT_EQ((Calls{kOpenHeld, kLookBeforeTerminating, kTerminate, kClose}),
            fake.calls);  // one attempt, no retry
  EXPECT_EQ(std::vector<std::u16string>{GetParam().text}, fake.debug_texts);
}

// 0xC0000022 is 3221225506 unsigned; less 4294967296 that is -1073741790 as a signed number. With
// no system message, LastError and the code take its place. When memory is short the message part
// stays empty, yet the report still goes out with the code in front.
INSTANTIATE_TEST_SUITE_P(
    Failures, TerminatorFailedTermination,
    ::testing::Values(
        FailedTerminationCase{"AccessDenied", 5, false,
                              u"terminaing process 40 failed:\nError code (5):  - Access denied. (5)- "},
        // No system message; the code prints as signed 32-bit.
        FailedTerminationCase{
            "CodeWithoutMessage", 0xC0000022, false,
            u"terminaing process 40 failed:\nError code (-1073741790):  - LastError (-1073741790)- "},
        FailedTerminationCase{"NoMemoryForTheMessage", 5, true,
                              u"terminaing process 40 failed:\nError code (5):  - - "}),
    CaseName());

struct FailedReopeningCase {
  const char* name;
  uint32_t last_open_error;
  std::vector<std::u16string> debug_texts;
};

void PrintTo(const FailedReopeningCase& row, std::ostream* os) { *os << row.name; }

class TerminatorFailedReopening : public TerminatorRun,
                                  public ::testing::WithParamInterface<FailedReopeningCase> {};

TEST_P(TerminatorFailedReopening, WithoutSynchronizeReopensEachCycleAndEndsWhenAnOpenFails) {
  SetCommandLine({u"/KILL_PID:40"});
  FakeTerminatorPlatform fake;
  // The first open is refused with 5, the next three are granted with PROCESS_TERMINATE alone, and
  // the fifth gets the row's error. That is three cycles, well short of the 180 a thirty-minute
  // time-out allows, so the end comes from the failed open and not from the time.
  fake.open_errors = {5, 0, 0, 0, GetParam().last_open_error};
  Run(fake);
  // The log stops at the failed open: the old handle was closed before the sleep, so there is
  // nothing left to close.
  EXPECT_EQ((Calls{kOpenHeld, kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly, kClose, kSleep,
                   kOpenTerminateOnly, kClose, kSleep, kOpenTerminateOnly}),
            fake.calls);
  EXPECT_EQ(GetParam().debug_texts, fake.debug_texts);
}

// 87 means the process is gone, which is an ordinary end and stays silent; 5 means it may live on
// unwatched, which is reported.
INSTANTIATE_TEST_SUITE_P(Reopenings, TerminatorFailedReopening,
                         ::testing::Values(FailedReopeningCase{"GoneAtTheFifthOpen", 87, {}},
                                           // Still there, but no longer to be opened.
                                           FailedReopeningCase{
                                               "RefusedAtTheFifthOpen", 5, {kRefusedOpenText}}),
                         CaseName());

struct ReopeningCase {
  const char* name;
  std::u16string timeout_option;
  std::size_t sleeps;
};

void PrintTo(const ReopeningCase& row, std::ostream* os) { *os << row.name; }

class TerminatorWithoutSynchronize : public TerminatorRun,
                                     public ::testing::WithParamInterface<ReopeningCase> {};

TEST_P(TerminatorWithoutSynchronize, TerminatesAfterTheTimeOut) {
  SetCommandLine({u"/KILL_PID:40", GetParam().timeout_option});
  FakeTerminatorPlatform fake;
  fake.open_errors = {5};
  Run(fake);
  Calls expected{kOpenHeld, kOpenTerminateOnly};
  AppendReopenings(expected, GetParam().sleeps);
  // The look before terminating cannot be made on this handle: it is tried and the attempt follows.
  expected.insert(expected.end(), {kLookBeforeTerminating, kTerminate, kClose});
  EXPECT_EQ(expected, fake.calls);
  // Without SYNCHRONIZE a ten-second wait could not succeed, so the cycle must sleep and not try
  // one.
  EXPECT_EQ(0u, fake.Count(kWait));
}

// The time is counted as on the waiting path: 60000 ms are 6 sleeps, 1800000 ms are 180, and no
// time goes straight from the second open to the look.
INSTANTIATE_TEST_SUITE_P(Timeouts, TerminatorWithoutSynchronize,
                         ::testing::Values(ReopeningCase{"OneMinute", u"/KILL_PID_TIMEOUT:1", 6},
                                           ReopeningCase{"NegativeIsNoTime", u"/KILL_PID_TIMEOUT:-5", 0},
                                           ReopeningCase{"ZeroIsThirtyMinutes", u"/KILL_PID_TIMEOUT:0", 180}),
                         CaseName());

}  // namespace

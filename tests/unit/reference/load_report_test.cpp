// What vq_run --load prints and how it ends: every call with its whole exit
// code, the count per code, the time figures, and an exit code that fails
// the run whenever a call did not end with a non-negative exit code.
#include "reference/run/load_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/run/exit_code_meaning.h"
#include "reference/run/run_arguments.h"

namespace {

const std::u16string kClient = u"C:\\bin\\vqPipeClient.exe";

CallRecord Exited(uint32_t client, uint32_t session, uint32_t exit_code, double ms) {
  CallRecord call;
  call.client = client;
  call.session = session;
  call.end = CallEnd::kExited;
  call.exit_code = exit_code;
  call.ms = ms;
  return call;
}

CallRecord Ended(uint32_t round, uint32_t client, CallEnd end) {
  CallRecord call;
  call.round = round;
  call.client = client;
  call.end = end;
  return call;
}

TEST(LoadReport, SaysWhatRanEachCallTheCountsTheTimesAndTheResult) {
  LoadSettings settings;
  settings.clients = 4;
  settings.rounds = 2;
  settings.sessions = 2;
  settings.call_timeout_ms = 9000;
  settings.client_options = {u"/COMMAND:NO_OP"};
  LoadResult result;
  result.calls = {Exited(0, 0, 0, 25.04), Exited(1, 1, 0xFFFFFFE6, 31.25), Exited(2, 0, 0, 40),
                  Ended(0, 3, CallEnd::kCallLimit), Ended(1, 0, CallEnd::kNotRun)};
  result.calls[4].session = 1;

  const std::string kTimes =
      "time per call, from its start to its end, of the 3 calls that ended by themselves: "
      "median 31.2 ms, 95th percentile 40.0 ms, 99th percentile 40.0 ms, slowest 40.0 ms";
  const std::vector<std::string> want = {
      "load: 4 clients at once, 2 rounds, 2 sessions (LOAD1 to LOAD2)",
      "each client: C:\\bin\\vqPipeClient.exe /SESSION_ID:<session> /COMMAND:NO_OP",
      "round 1 client 1 session LOAD1: exit code 0 (0), 25.0 ms",
      "round 1 client 2 session LOAD2: exit code 4294967270 (-26), 31.2 ms",
      "round 1 client 3 session LOAD1: exit code 0 (0), 40.0 ms",
      "round 1 client 4 session LOAD1: no exit code: ended at its time-out of 9000 ms",
      "round 2 client 1 session LOAD2: not run: the run stopped before it",
      "calls per exit code:",
      "  1 call: exit code 4294967270 (-26): " + ExitCodeMeaning(0xFFFFFFE6, ExitCodeOf::kClient),
      "  2 calls: exit code 0 (0): " + ExitCodeMeaning(0, ExitCodeOf::kClient),
      "  1 call: no exit code: ended at its time-out of 9000 ms",
      "  1 call: not run: the run stopped before it",
      kTimes,
      "result: 3 of the 5 calls did not end with a non-negative exit code",
  };
  EXPECT_EQ(want, LoadReport(settings, kClient, result));
}

TEST(LoadReport, OneSessionAndEveryCallReplied) {
  LoadSettings settings;
  settings.clients = 2;
  LoadResult result;
  result.calls = {Exited(0, 0, 0, 2), Exited(1, 0, 2147483647, 4)};
  const std::vector<std::string> lines = LoadReport(settings, kClient, result);
  EXPECT_EQ("load: 2 clients at once, 1 round, 1 session (LOAD1)", lines.front());
  EXPECT_EQ("round 1 client 2 session LOAD1: exit code 2147483647 (2147483647), 4.0 ms", lines[3]);
  EXPECT_EQ("result: every one of the 2 calls ended with a non-negative exit code", lines.back());
}

TEST(LoadReport, NotesTheCallsThatFailedAfterTheWholeScheduleAndWhenNoCallEndedByItself) {
  LoadSettings settings;
  LoadResult result;
  // -9 after the 8176 ms of pauses: the server never came up; -9 sooner or
  // 1 after as long are other matters.
  result.calls = {Exited(0, 0, 0xFFFFFFF7, 8176.5), Exited(1, 0, 0xFFFFFFF7, 8100), Exited(2, 0, 1, 8300),
                  Exited(3, 0, 0xFFFFFFF7, 9000)};
  std::vector<std::string> lines = LoadReport(settings, kClient, result);
  const std::string kNote =
      "note: 2 calls ended with -9 after 8176 ms or more: "
      "so ends a client whose server, started by it, did not serve the pipe "
      "through its 20 calls, 8.2 s of pauses";
  EXPECT_EQ(kNote, lines[lines.size() - 2]);

  result.calls = {Ended(0, 0, CallEnd::kRunLimit)};
  settings.run_timeout_ms = 700;
  lines = LoadReport(settings, kClient, result);
  EXPECT_EQ("round 1 client 1 session LOAD1: no exit code: ended at the run's time-out of 700 ms", lines[2]);
  EXPECT_EQ("time per call: no call ended by itself", lines[lines.size() - 2]);
}

TEST(LoadReport, ACallThatWasNotStartedNamesTheSystemsError) {
  LoadResult result;
  result.stop = LoadStop::kCannotStart;
  result.system_error = 193;
  result.calls = {Ended(0, 0, CallEnd::kNotStarted)};
  result.calls[0].system_error = 193;
  const std::vector<std::string> lines = LoadReport(LoadSettings(), kClient, result);
  EXPECT_EQ("round 1 client 1 session LOAD1: not started (system error 193)", lines[2]);
  EXPECT_EQ("  1 call: not started (system error 193)", lines[4]);
}

struct ExitCase {
  const char* name;
  LoadStop stop;
  uint32_t system_error;
  std::vector<CallRecord> calls;
  int want;
};

void PrintTo(const ExitCase& row, std::ostream* os) { *os << row.name; }

class LoadExitCodeTest : public testing::TestWithParam<ExitCase> {};

TEST_P(LoadExitCodeTest, SaysWhetherEveryCallEndedWithANonNegativeExitCode) {
  LoadResult result;
  result.stop = GetParam().stop;
  result.system_error = GetParam().system_error;
  result.calls = GetParam().calls;
  EXPECT_EQ(GetParam().want, LoadExitCode(result));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, LoadExitCodeTest, testing::Values(
    //       name                    stop                     error calls                                                     want
    ExitCase{"EveryCallNonNegative", LoadStop::kDone,         0,    {Exited(0, 0, 0, 1), Exited(1, 0, 0x7FFFFFFF, 1)},        kRunDone},
    ExitCase{"OneNegative",          LoadStop::kDone,         0,    {Exited(0, 0, 0, 1), Exited(1, 0, 0x80000000, 1)},        kLoadNotEveryCall},
    ExitCase{"OneAtItsTimeOut",      LoadStop::kDone,         0,    {Exited(0, 0, 0, 1), Ended(0, 1, CallEnd::kCallLimit)},   kLoadNotEveryCall},
    ExitCase{"RunsTimeOut",          LoadStop::kRunLimit,     0,    {Exited(0, 0, 0, 1), Ended(0, 1, CallEnd::kRunLimit)},    kRunTimedOut},
    ExitCase{"ClientNotFound",       LoadStop::kCannotStart,  2,    {Ended(0, 0, CallEnd::kNotStarted)},                      kRunNotFound},
    ExitCase{"ClientFolderNotFound", LoadStop::kCannotStart,  3,    {Ended(0, 0, CallEnd::kNotStarted)},                      kRunNotFound},
    ExitCase{"ClientNotAProgram",    LoadStop::kCannotStart,  193,  {Ended(0, 0, CallEnd::kNotStarted)},                      kRunCannotStart}),
    [](const testing::TestParamInfo<ExitCase>& row) { return row.param.name; });
// clang-format on

}  // namespace

/*
 * Runs the whole client through RunClient against a scripted fake platform and checks the result,
 * the order of system calls, the guards held at each call, and the diagnostic with the line that
 * reports it. Each test sets the command line and scripts the mutexes, pipe calls and server
 * starts first, then runs the client, and then reads what the fake and the log sink recorded. The
 * guards are named mutexes: the run guard spans the run's pipe calls, and a second one is held
 * while a server is started. The base fixture's final checks apply to every test, so a leaked
 * mutex or an unscripted pipe call also fails it.
 */
#include "client/client_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_test_support.h"

namespace {

class ClientRun : public ClientTest {
 protected:
  void SetUp() override {
    // The base set-up empties the option store, so it has to come before SetCommandLine; the other
    // way round the options would be lost.
    ClientTest::SetUp();
    SetCommandLine({u"/session_id:s1", u"/command:NO_OP"});
  }

  // The run logged exactly one line, and the debugger got the same one.
  void ExpectOneFailureLine(const std::u16string& prefix) {
    // The expected line is built from the diagnostic the run left behind, so call this after
    // RunClient. It proves that the line quotes the diagnostic, not that the diagnostic is right;
    // the tests check that text on their own.
    const std::u16string line = prefix + u": \"" + diagnostic_ + u"\"";
    EXPECT_EQ(std::vector<std::u16string>{line}, log_.texts);
    EXPECT_EQ(std::vector<std::u16string>{line}, fake_.DebugOutputs());
  }
};

struct SuccessCase {
  const char* name;
  std::u16string reply;
  // The number read from the reply. An empty reply counts as 0, as the row Empty shows.
  int32_t result;
};

void PrintTo(const SuccessCase& row, std::ostream* os) { *os << row.name; }

class SuccessfulRun : public ClientRun, public ::testing::WithParamInterface<SuccessCase> {};

// 0 and 1 are replies like any other: only a negative result is a failure.
TEST_P(SuccessfulRun, HoldsTheRunGuardAroundTheCallAndLogsNothing) {
  fake_.ScriptCalls({Reply(GetParam().reply)});
  EXPECT_EQ(GetParam().result, RunClient(Process(), fake_));
  // The whole event list is compared, so an extra system call fails the test too. The guard must
  // be waited for before the call, and released before its handle is closed.
  const std::vector<std::string> expected = {
      "CreateMutex S1", "Wait S1 signaled", "CallPipe \\\\.\\pipe\\S1", "Release S1", "Close S1",
  };
  EXPECT_EQ(expected, fake_.Events());
  EXPECT_EQ(std::vector<std::u16string>{u"S1"}, fake_.PipeCalls()[0].held_mutexes);
  EXPECT_TRUE(log_.texts.empty());
  EXPECT_TRUE(fake_.DebugOutputs().empty());
  EXPECT_EQ(u"", diagnostic_);
}

INSTANTIATE_TEST_SUITE_P(Replies, SuccessfulRun,
                         ::testing::Values(SuccessCase{"FortyTwo", u"42", 42}, SuccessCase{"One", u"1", 1},
                                           SuccessCase{"Zero", u"0", 0}, SuccessCase{"Empty", u"", 0}),
                         CaseName());

TEST_F(ClientRun, RunGuardIsNamedWithTheSessionValueAlone) {
  // The mixed case shows that the value is turned to upper case for both names: aBc gives the
  // mutex ABC and the pipe \\.\pipe\ABC. The mutex name has no pipe prefix; the start guard's name
  // has one, which keeps the two apart.
  SetCommandLine({u"/session_id:aBc", u"/command:NO_OP"});
  fake_.ScriptCalls({Reply(u"0")});
  EXPECT_EQ(0, RunClient(Process(), fake_));
  ASSERT_FALSE(fake_.Events().empty());
  EXPECT_EQ("CreateMutex ABC", fake_.Events()[0]);
  EXPECT_EQ(u"\\\\.\\pipe\\ABC", fake_.PipeCalls()[0].pipe_name);
}

TEST_F(ClientRun, BothGuardsAreHeldWhileTheServerStartsAndOnlyTheRunGuardWhileCalling) {
  // The first miss makes the client start a server, the second is a retry after that start, and
  // the third call gets the reply 5.
  fake_.ScriptCalls({NoServer(), NoServer(), Reply(u"5")});
  EXPECT_EQ(5, RunClient(Process(), fake_));
  ASSERT_EQ(1, fake_.ServersStarted());
  EXPECT_EQ((std::vector<std::u16string>{u"//./pipe/S1", u"S1"}), fake_.ProcessStarts()[0].held_mutexes);
  // No call, before or after the start, may be made with the start guard held.
  for (const RecordedPipeCall& call : fake_.PipeCalls()) {
    EXPECT_EQ(std::vector<std::u16string>{u"S1"}, call.held_mutexes);
  }
  // The guards are given up in reverse order. Only the release and close of the run guard follow
  // this event, so the start guard's handle stays open until the last call is over, though it is
  // not owned during that call.
  EXPECT_EQ("Close //./pipe/S1", fake_.Events()[fake_.Events().size() - 3]);
  EXPECT_EQ("Release S1", fake_.Events()[fake_.Events().size() - 2]);
  EXPECT_EQ("Close S1", fake_.Events().back());
}

class UnusableSession : public ClientRun, public ::testing::WithParamInterface<std::u16string> {};

// The parameter is the whole first option, so a row can also leave the session out, as
// /in_file:no-session does. The other rows are refused for an empty value, dots or a space at the
// end, a slash or backslash, or a length of 248 units.
TEST_P(UnusableSession, EndsWithMinusSevenTouchingNothing) {
  SetCommandLine({GetParam(), u"/command:NO_OP"});
  EXPECT_EQ(-7, RunClient(Process(), fake_));
  // The debugger's line is the sole event: no mutex was created and no pipe called, because the
  // session is judged before either name is used.
  EXPECT_EQ(std::vector<std::string>{"DebugOutput"}, fake_.Events());
  EXPECT_EQ(u"\nPipe name empty (-7).", diagnostic_);
  ExpectOneFailureLine(u"vqPipeClient: own failure -7");
}

INSTANTIATE_TEST_SUITE_P(Sessions, UnusableSession,
                         ::testing::Values(u"/in_file:no-session", u"/session_id:", u"/session_id:.",
                                           u"/session_id:..", u"/session_id:a\\b", u"/session_id:a/b",
                                           u"/session_id:..\\..\\c:\\x.txt", u"/session_id:x.",
                                           u"/session_id:x ", u"/session_id:...", u"/session_id: ",
                                           u"/session_id:" + std::u16string(248, u'x')));

bool FailEveryAllocation(std::size_t) { return true; }

TEST_F(ClientRun, NoMemoryForThePipeNameIsMinusSevenTouchingNothing) {
  SetAllocationFailurePredicate(FailEveryAllocation);
  const int32_t result = RunClient(Process(), fake_);
  // The predicate applies to the whole process, so it is taken away before the checks and covers
  // the run alone.
  SetAllocationFailurePredicate(nullptr);
  EXPECT_EQ(-7, result);
  EXPECT_EQ(0u, fake_.PipeCalls().size());
  // The loop also passes when there are no events. The test does not insist on a debugger line; it
  // rules out everything else, such as creating a mutex.
  for (const std::string& event : fake_.Events()) EXPECT_EQ("DebugOutput", event);
}

struct GuardCase {
  const char* name;
  MutexScript guard;
  // A guard that was never created is neither waited for nor closed. One whose wait failed or
  // timed out is closed but not released, since the client does not own it.
  std::vector<std::string> events;
  std::u16string diagnostic;  // the system's word on why the guard was not taken
};

void PrintTo(const GuardCase& row, std::ostream* os) { *os << row.name; }

class RunGuardNotTaken : public ClientRun, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(RunGuardNotTaken, EndsWithMinusOneWithoutATransaction) {
  fake_.ScriptMutex(u"S1", GetParam().guard);
  EXPECT_EQ(-1, RunClient(Process(), fake_));
  // In the rows with a failed wait the system message is looked up after the handle is closed, so
  // the error code has to be kept from the wait itself.
  EXPECT_EQ(GetParam().events, fake_.Events());
  EXPECT_EQ(GetParam().diagnostic, diagnostic_);
  ExpectOneFailureLine(u"vqPipeClient: own failure -1");
}

INSTANTIATE_TEST_SUITE_P(
    Guards, RunGuardNotTaken,
    ::testing::Values(
        GuardCase{"NotCreated",
                  MutexScript{true, {}, false, kSystemErrorAccessDenied},
                  {"CreateMutex S1 refused", "SystemMessage 5", "DebugOutput"},
                  u" Access denied. (5)"},
        GuardCase{"WaitFailed",
                  MutexScript{false, {WaitOutcome::kFailed}, false, 6},
                  {"CreateMutex S1", "Wait S1 failed", "Close S1", "SystemMessage 6", "DebugOutput"},
                  u" LastError (6)"},
        GuardCase{"WaitTimedOut",
                  MutexScript{false, {WaitOutcome::kTimeout}, false},
                  {"CreateMutex S1", "Wait S1 timeout", "Close S1", "SystemMessage 1460", "DebugOutput"},
                  u" LastError (1460)"}),
    CaseName());

TEST_F(ClientRun, AbandonedRunGuardIsOwnedSoTheRequestIsMadeAndTheGuardGivenBack) {
  // An abandoned wait still hands the mutex to the waiter. The run must therefore go on as usual
  // and release the guard, unlike after a timeout, where closing is enough.
  fake_.ScriptMutex(u"S1", MutexScript{false, {WaitOutcome::kAbandoned}, false});
  fake_.ScriptCalls({Reply(u"42")});
  EXPECT_EQ(42, RunClient(Process(), fake_));
  const std::vector<std::string> expected = {
      "CreateMutex S1", "Wait S1 abandoned", "CallPipe \\\\.\\pipe\\S1", "Release S1", "Close S1",
  };
  EXPECT_EQ(expected, fake_.Events());
  EXPECT_EQ(std::vector<std::u16string>{u"S1"}, fake_.PipeCalls()[0].held_mutexes);
}

TEST_F(ClientRun, StartsWithAnEmptyDiagnostic) {
  // A successful run adds no text of its own, so the old text can vanish only if the run clears
  // it.
  diagnostic_ = u"left over from before";
  fake_.ScriptCalls({Reply(u"1")});
  EXPECT_EQ(1, RunClient(Process(), fake_));
  EXPECT_EQ(u"", diagnostic_);
}

// The diagnostic of whole runs, the system's part included, and the line that
// reports it.
struct DiagnosticCase {
  const char* name;
  // The place of a failure decides the result. CallFails(5) as the first call gives -1 with the
  // system's part alone; after a busy pipe or a server start the same failure gives -9 with its
  // own sentence in front.
  std::vector<PipeOutcome> calls;
  // Left empty where the row needs no special start. {false, 2, 0} is a start refused with code 2,
  // and {true, 0, 0} a server that started but had already ended, which leaves no system code to
  // report.
  std::vector<ProcessStartResult> starts;
  int32_t result;
  std::u16string diagnostic;
  // Tells the client's own failures from negative replies. The result -9 occurs as both, and this
  // part of the line is what separates them.
  std::u16string prefix;
};

void PrintTo(const DiagnosticCase& row, std::ostream* os) { *os << row.name; }

class RunDiagnostics : public ClientRun, public ::testing::WithParamInterface<DiagnosticCase> {};

TEST_P(RunDiagnostics, TellTheFailureAndTheSystemsCode) {
  const DiagnosticCase& row = GetParam();
  fake_.ScriptCalls(row.calls);
  for (const ProcessStartResult& start : row.starts) fake_.ScriptStart(start);
  EXPECT_EQ(row.result, RunClient(Process(), fake_));
  EXPECT_EQ(row.diagnostic, diagnostic_);
  ExpectOneFailureLine(row.prefix);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Runs, RunDiagnostics,
    ::testing::Values(
        //             name                                        calls                                     starts           result  diagnostic                                                   prefix
        DiagnosticCase{"RefusedAfterTheBusyWait",                  {PipeBusy(), CallFails(5)},               {},              -9,     u"\nFailed to call pipe (-9). Access denied. (5)",           u"vqPipeClient: own failure -9"},
        DiagnosticCase{"RefusedAfterTheStart",                     {NoServer(), CallFails(5)},               {},              -9,     u"\nFailed to call pipe (-9). Access denied. (5)",           u"vqPipeClient: own failure -9"},
        DiagnosticCase{"TwentyMisses",                             std::vector<PipeOutcome>(21, NoServer()), {},              -9,     u"\nFailed to call pipe (-9). File not found. (2)",          u"vqPipeClient: own failure -9"},
        DiagnosticCase{"UnclassifiedFailureHasTheSystemPartAlone", {CallFails(5)},                           {},              -1,     u" Access denied. (5)",                                      u"vqPipeClient: own failure -1"},
        DiagnosticCase{"CodeWithoutSystemMessage",                 {CallFails(233)},                         {},              -1,     u" LastError (233)",                                         u"vqPipeClient: own failure -1"},
        DiagnosticCase{"StartRefused",                             {NoServer()},                             {{false, 2, 0}}, -10,    u"\nFailed to start application (-10). File not found. (2)", u"vqPipeClient: own failure -10"},
        DiagnosticCase{"ServerAlreadyEnded",                       {NoServer()},                             {{true, 0, 0}},  -10,    u"\nFailed to start application (-10).",                     u"vqPipeClient: own failure -10"},
        DiagnosticCase{"NegativeReplyHasNoSystemPart",             {Reply(u"-13")},                          {},              -13,    u"\nFailed to write pipe (-13).",                            u"vqPipeClient: server reply -13"},
        DiagnosticCase{"ReplyAfterAStartThatIsNegative",           {NoServer(), Reply(u"-9")},               {},              -9,     u"\nFailed to call pipe (-9).",                              u"vqPipeClient: server reply -9"},
        DiagnosticCase{"UnknownReplyCode",                         {Reply(u"-36")},                          {},              -36,    u"\nUnknown error (-36).",                                   u"vqPipeClient: server reply -36"}),
    CaseName());
// clang-format on

TEST_F(ClientRun, TooLongRequestLeavesNoSystemPart) {
  // The two quotes and "/command:" take 11 units, so 33520 x's make a request of 33531 units, one
  // more than the longest text that fits.
  SetCommandLine({u"/session_id:s1", u"/command:" + std::u16string(33531 - 11, u'x')});
  EXPECT_EQ(-8, RunClient(Process(), fake_));
  EXPECT_EQ(u"\nPipe parameter too long (-8).", diagnostic_);
  // The length is checked before the pipe is called, so no system call has failed and the
  // diagnostic ends after its own sentence.
  EXPECT_TRUE(fake_.PipeCalls().empty());
  ExpectOneFailureLine(u"vqPipeClient: own failure -8");
}

TEST_F(ClientRun, LogThatRefusesTheLineChangesNothing) {
  // The sink reports failure for the line it is given. The result must stay that of the run, and
  // the debugger must still get the line.
  log_.answer = false;
  fake_.ScriptCalls({CallFails(5)});
  EXPECT_EQ(-1, RunClient(Process(), fake_));
  ExpectOneFailureLine(u"vqPipeClient: own failure -1");
}

TEST_F(ClientRun, NoLogStillTellsTheDebugger) {
  fake_.ScriptCalls({Reply(u"-2")});
  EXPECT_EQ(-2, RunClient(Process(nullptr), fake_));
  // The line is written out in full because ExpectOneFailureLine would also look for it in the
  // log. The diagnostic's leading line break stays inside the quotes.
  EXPECT_EQ(std::vector<std::u16string>{u"vqPipeClient: server reply -2: \"\nFatal error (-2).\""},
            fake_.DebugOutputs());
}

}  // namespace

#include "client/pipe_transaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/message_buffers.h"
#include "client/run_diagnostic.h"
#include "client_test_support.h"
#include "protocol/request.h"
#include "protocol/server_start.h"

namespace {

const std::u16string kPipe = u"\\\\.\\pipe\\S1";
const std::u16string kStartGuard = u"//./pipe/S1";
const std::vector<uint32_t> kNoPauses;
const std::vector<uint32_t> kTwentyPauses = {16,  32,  64,  128, 256, 512, 512, 512, 512, 512,
                                             512, 512, 512, 512, 512, 512, 512, 512, 512, 512};
const std::vector<uint32_t> kNineteenPauses(kTwentyPauses.begin(), kTwentyPauses.end() - 1);

std::vector<PipeOutcome> Repeat(const PipeOutcome& outcome, int times) {
  return std::vector<PipeOutcome>(static_cast<std::size_t>(times), outcome);
}

std::vector<PipeOutcome> Then(std::vector<PipeOutcome> first, const PipeOutcome& last) {
  first.push_back(last);
  return first;
}

class Transaction : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // A test may call SetCommandLine again; the later command line replaces this one.
    SetCommandLine({u"/session_id:s1", u"/command:NO_OP"});
  }

  // The part of the run's diagnostic that the outcome's result alone gives:
  // the rendering of an own failure or a negative reply, without the
  // system's part.
  std::u16string Rendering(const RunOutcome& outcome) {
    std::u16string diagnostic;
    RenderRunDiagnostic(RunOutcome{outcome.result, 0, outcome.reply_came, {}}, fake_, error_message_,
                        diagnostic);
    return diagnostic;
  }
};

struct TransactionCase {
  const char* name;
  std::vector<PipeOutcome> calls;
  // Left empty where the start simply succeeds or is never reached.
  std::vector<ProcessStartResult> starts;
  // Either the number the server replied or the client's own negative code; the two can be equal.
  int32_t result;
  uint32_t system_error;
  // Tells those two apart: a reply of -9 and a failed call both give the result -9, but with true
  // and false here.
  bool reply_came;
  // Counts attempts, so StartRefused expects 1 although no process was created.
  int servers_started;
  std::vector<uint32_t> pipe_waits;
  std::vector<uint32_t> pauses;
  std::u16string diagnostic;  // what the outcome renders, the system's part aside
};

void PrintTo(const TransactionCase& row, std::ostream* os) { *os << row.name; }

class TransactionOutcomes : public Transaction, public ::testing::WithParamInterface<TransactionCase> {};

TEST_P(TransactionOutcomes, EndAsTheResultTableSays) {
  const TransactionCase& row = GetParam();
  fake_.ScriptCalls(row.calls);
  for (const ProcessStartResult& start : row.starts) fake_.ScriptStart(start);
  const RunOutcome outcome = RunPipeTransaction(ReadRunInputs(options_), fake_);
  EXPECT_EQ(row.result, outcome.result);
  EXPECT_EQ(row.system_error, outcome.system_error);
  EXPECT_EQ(row.reply_came, outcome.reply_came);
  EXPECT_EQ(0u, fake_.PendingCalls()) << "every scripted call is made, and no more";
  EXPECT_EQ(row.servers_started, fake_.ServersStarted());
  std::vector<uint32_t> waits;
  for (const RecordedWaitForPipe& wait : fake_.PipeWaits()) {
    EXPECT_EQ(kPipe, wait.pipe_name);
    waits.push_back(wait.timeout_ms);
  }
  EXPECT_EQ(row.pipe_waits, waits);
  EXPECT_EQ(row.pauses, fake_.Sleeps());
  EXPECT_EQ(row.diagnostic, Rendering(outcome));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Rows, TransactionOutcomes,
    ::testing::Values(
        //              name                            calls                                               starts           result  system_error  reply_came  servers_started  pipe_waits  pauses           diagnostic
        TransactionCase{"FirstCallReplies",             {Reply(u"42")},                                     {},              42,     0,            true,       0,               {},         kNoPauses,       u""},
        TransactionCase{"FirstCallRepliesZero",         {Reply(u"0")},                                      {},              0,      0,            true,       0,               {},         kNoPauses,       u""},
        TransactionCase{"FirstCallRepliesEmpty",        {Reply(u"")},                                       {},              0,      0,            true,       0,               {},         kNoPauses,       u""},
        TransactionCase{"NegativeReplyIsPassedOn",      {Reply(u"-13")},                                    {},              -13,    0,            true,       0,               {},         kNoPauses,       u"\nFailed to write pipe (-13)."},
        TransactionCase{"ReplyOfOwnCodeIsStillAReply",  {Reply(u"-9")},                                     {},              -9,     0,            true,       0,               {},         kNoPauses,       u"\nFailed to call pipe (-9)."},
        TransactionCase{"BusyThenReply",                {PipeBusy(), Reply(u"7")},                          {},              7,      0,            true,       0,               {10000},    kNoPauses,       u""},
        TransactionCase{"SemTimeoutThenReply",          {SemTimeout(), Reply(u"7")},                        {},              7,      0,            true,       0,               {10000},    kNoPauses,       u""},
        TransactionCase{"BusyTwice",                    {PipeBusy(), PipeBusy()},                           {},              -9,     231,          false,      0,               {10000},    kNoPauses,       u"\nFailed to call pipe (-9)."},
        TransactionCase{"SemTimeoutTwice",              {SemTimeout(), SemTimeout()},                       {},              -9,     121,          false,      0,               {10000},    kNoPauses,       u"\nFailed to call pipe (-9)."},
        TransactionCase{"BusyThenMissingStartsNothing", {PipeBusy(), NoServer()},                           {},              -9,     2,            false,      0,               {10000},    kNoPauses,       u"\nFailed to call pipe (-9)."},
        TransactionCase{"BusyThenRefused",              {SemTimeout(), CallFails(5)},                       {},              -9,     5,            false,      0,               {10000},    kNoPauses,       u"\nFailed to call pipe (-9)."},
        TransactionCase{"AccessDeniedStartsNothing",    {CallFails(5)},                                     {},              -1,     5,            false,      0,               {},         kNoPauses,       u""},
        TransactionCase{"OtherFirstFailure",            {CallFails(233)},                                   {},              -1,     233,          false,      0,               {},         kNoPauses,       u""},
        TransactionCase{"BadPipeNameFailure",           {CallFails(6)},                                     {},              -1,     6,            false,      0,               {},         kNoPauses,       u""},
        TransactionCase{"MissingThenReplyAtOnce",       {NoServer(), Reply(u"0")},                          {},              0,      0,            true,       1,               {},         kNoPauses,       u""},
        TransactionCase{"MissingThenLateReply",         {NoServer(), NoServer(), NoServer(), Reply(u"42")}, {},              42,     0,            true,       1,               {},         {16, 32},        u""},
        TransactionCase{"MissingThenNegativeReply",     {NoServer(), NoServer(), Reply(u"-21")},            {},              -21,    0,            true,       1,               {},         {16},            u"\nInvalid product handle (-21)."},
        TransactionCase{"ReplyAtTheTwentiethCall",      Then(Repeat(NoServer(), 20), Reply(u"5")),          {},              5,      0,            true,       1,               {},         kNineteenPauses, u""},
        TransactionCase{"TwentyMisses",                 Repeat(NoServer(), 21),                             {},              -9,     2,            false,      1,               {},         kTwentyPauses,   u"\nFailed to call pipe (-9)."},
        TransactionCase{"StartRefused",                 {NoServer()},                                       {{false, 2, 0}}, -10,    2,            false,      1,               {},         kNoPauses,       u"\nFailed to start application (-10)."},
        TransactionCase{"StartedButAlreadyEnded",       {NoServer()},                                       {{true, 0, 1}},  -10,    0,            false,      1,               {},         kNoPauses,       u"\nFailed to start application (-10)."},
        TransactionCase{"BusyDuringRetries",            {NoServer(), PipeBusy()},                           {},              -9,     231,          false,      1,               {},         kNoPauses,       u"\nFailed to call pipe (-9)."},
        TransactionCase{"SemTimeoutDuringRetries",      {NoServer(), SemTimeout()},                         {},              -9,     121,          false,      1,               {},         kNoPauses,       u"\nFailed to call pipe (-9)."},
        TransactionCase{"BusyAfterTwoMisses",           {NoServer(), NoServer(), NoServer(), PipeBusy()},   {},              -9,     231,          false,      1,               {},         {16, 32},        u"\nFailed to call pipe (-9)."},
        TransactionCase{"RefusedDuringRetries",         {NoServer(), NoServer(), CallFails(5)},             {},              -9,     5,            false,      1,               {},         {16},            u"\nFailed to call pipe (-9)."}),
    CaseName());
// clang-format on

TEST_F(Transaction, TwentyMissesPauseEightSecondsInAll) {
  fake_.ScriptCalls(Repeat(NoServer(), 21));
  EXPECT_EQ(-9, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  uint32_t total = 0;
  for (uint32_t pause : fake_.Sleeps()) total += pause;
  // 16 + 32 + 64 + 128 + 256 = 496 and 15 * 512 = 7680, together 8176 ms.
  EXPECT_EQ(8176u, total);
  EXPECT_EQ(21u, fake_.PipeCalls().size());
}

TEST_F(Transaction, EveryCallSendsTheSameFixedSizeMessage) {
  SetCommandLine({u"/session_id:s1", u"/in_file:c:\\data\\a.xml", u"/command:Execute"});
  fake_.ScriptCalls({NoServer(), NoServer(), Reply(u"1")});
  EXPECT_EQ(1, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  ASSERT_EQ(3u, fake_.PipeCalls().size());
  // The command token with its quotes has 18 units and the file token 24, which make the 42
  // subtracted below. The session option is absent, and the command comes first although it was
  // given last.
  const std::u16string text = u"\"/COMMAND:EXECUTE\"\"/IN_FILE:C:\\DATA\\A.XML\"";
  for (const RecordedPipeCall& call : fake_.PipeCalls()) {
    EXPECT_EQ(kPipe, call.pipe_name);
    // 33531 units of two bytes each: the longest text of 33530 and its zero. A shorter text does
    // not shrink the message.
    EXPECT_EQ(67062u, call.request_bytes);
    EXPECT_EQ(67062u, call.reply_bytes);
    EXPECT_EQ(1000u, call.timeout_ms);
    EXPECT_TRUE(call.reply_room_zeroed);
    ASSERT_EQ(67062u, call.request.size());
    EXPECT_EQ(text + std::u16string(33531 - 42, u'\0'), UnitsOf(call.request));
  }
}

TEST_F(Transaction, NoForwardedOptionSendsZeroBytes) {
  // Neither option belongs in the request, so its text is empty, yet the message keeps its full
  // size.
  SetCommandLine({u"/session_id:s1", u"/client_log_file:x"});
  fake_.ScriptCalls({Reply(u"3")});
  EXPECT_EQ(3, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  ASSERT_EQ(1u, fake_.PipeCalls().size());
  EXPECT_EQ(std::vector<uint8_t>(67062, 0), fake_.PipeCalls()[0].request);
}

// A /COMMAND: token of n units gives a request text of n + 2.
std::u16string CommandOfRequestLength(std::size_t request_units) {
  // 9 is the length of the keyword with slash and colon, 2 that of the quotes; 33530 gives 33519
  // letters. A length below 11 would wrap the unsigned subtraction.
  return u"/command:" + std::u16string(request_units - 2 - 9, u'x');
}

TEST_F(Transaction, LongestRequestIsSentWholeWithItsZeroLast) {
  SetCommandLine({u"/session_id:s1", CommandOfRequestLength(33530)});
  fake_.ScriptCalls({Reply(u"8")});
  EXPECT_EQ(8, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  ASSERT_EQ(1u, fake_.PipeCalls().size());
  const std::u16string message = UnitsOf(fake_.PipeCalls()[0].request);
  ASSERT_EQ(33531u, message.size());
  // The opening quote and the keyword take 10 units and the letters 33519, so the closing quote
  // sits at index 33529 and the zero at 33530, the last unit.
  EXPECT_EQ(u"\"/COMMAND:" + std::u16string(33530 - 11, u'X'), message.substr(0, 33529));
  EXPECT_EQ(u'"', message[33529]);
  EXPECT_EQ(u'\0', message[33530]);
}

TEST_F(Transaction, RequestOneUnitTooLongIsRefusedWithoutACall) {
  // 33531 units of text and the zero would need 33532, one more than the message holds.
  SetCommandLine({u"/session_id:s1", CommandOfRequestLength(33531)});
  const RunOutcome outcome = RunPipeTransaction(ReadRunInputs(options_), fake_);
  EXPECT_EQ(-8, outcome.result);
  EXPECT_EQ(0u, outcome.system_error);
  EXPECT_TRUE(fake_.Events().empty());
  EXPECT_EQ(u"\nPipe parameter too long (-8).", Rendering(outcome));
}

TEST_F(Transaction, NoUsableSessionTouchesNothing) {
  for (const char16_t* session : {u"/in_file:x", u"/session_id:", u"/session_id:..", u"/session_id:a\\b"}) {
    SetCommandLine({session, u"/command:NO_OP"});
    const RunOutcome outcome = RunPipeTransaction(ReadRunInputs(options_), fake_);
    EXPECT_EQ(-7, outcome.result) << Narrow(session);
    EXPECT_EQ(0u, outcome.system_error);
    EXPECT_EQ(u"\nPipe name empty (-7).", Rendering(outcome));
  }
  // Checked once after the loop, because the fake keeps the events of all four runs.
  EXPECT_TRUE(fake_.Events().empty());
}

// The message buffers' pages: the request's are asked for first, then the
// reply's; those of one, the other or both cannot be had.
struct BuffersLost {
  const char* name;
  int nth_failing;  // 1: the request's, 2: the reply's, 0: both
};

int message_blocks_seen = 0;
int message_block_failing = 0;
bool FailMessageBuffers(std::size_t units) {
  // Blocks of other sizes, such as the pipe name's, must go through, or the run could end before
  // it reaches the buffers.
  if (units != kMessageBufferUnits) return false;
  // With 0 the left side is true and nothing is counted, so each block of this size fails. With 2
  // the first block raises the count to 1 and passes, and the second reaches 2 and fails.
  return message_block_failing == 0 || ++message_blocks_seen == message_block_failing;
}

class TransactionWithoutBuffers : public Transaction, public ::testing::WithParamInterface<BuffersLost> {};

TEST_P(TransactionWithoutBuffers, CallsNothingAndGivesBackWhatItGot) {
  // The count outlives a single test, so blocks seen by an earlier row would otherwise shift which
  // one fails.
  message_blocks_seen = 0;
  message_block_failing = GetParam().nth_failing;
  SetAllocationFailurePredicate(FailMessageBuffers);
  const RunOutcome outcome = RunPipeTransaction(ReadRunInputs(options_), fake_);
  SetAllocationFailurePredicate(nullptr);
  EXPECT_EQ(-1, outcome.result);
  EXPECT_EQ(0u, outcome.system_error);
  EXPECT_TRUE(fake_.Events().empty());
  // In ReplyOnly the request's pages were already taken, so this shows that they were given back.
  EXPECT_EQ(0, fake_.OpenPageBlocks());
}

INSTANTIATE_TEST_SUITE_P(Allocations, TransactionWithoutBuffers,
                         ::testing::Values(BuffersLost{"Both", 0}, BuffersLost{"RequestOnly", 1},
                                           BuffersLost{"ReplyOnly", 2}),
                         CaseName());

// Each transaction of a process takes its own buffers: a second one meets
// a zeroed reply room and request message, whatever the first one left.
TEST_F(Transaction, EveryTransactionOfAProcessStartsFromZeroedBuffers) {
  // The first reply fills the whole room with digits; if the room were used again uncleared, the
  // short 7 after it could be read as 7888 and so on.
  fake_.ScriptCalls({Reply(std::u16string(33531, u'8')), Reply(u"7")});
  SetCommandLine({u"/session_id:s1", u"/command:A_LONGER_COMMAND"});
  EXPECT_EQ(INT32_MAX, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  SetCommandLine({u"/session_id:s1", u"/command:X"});
  EXPECT_EQ(7, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  ASSERT_EQ(2u, fake_.PipeCalls().size());
  EXPECT_TRUE(fake_.PipeCalls()[1].reply_room_zeroed);
  const std::u16string second = UnitsOf(fake_.PipeCalls()[1].request);
  // Quotes, keyword and X make 12 units; zeros from there to the end show that nothing of the
  // longer first command is left.
  EXPECT_EQ(u"\"/COMMAND:X\"" + std::u16string(kMessageBytes / 2 - 12, u'\0'), second);
  EXPECT_EQ((std::vector<std::size_t>(4, kMessageBufferUnits * 2)), fake_.PageRequests());
}

TEST_F(Transaction, ReplyFillingTheWholeRoomIsStillTerminated) {
  // The digits take all 33531 units and bring no zero, so the conversion can stop only at a zero
  // kept behind the room. The number is far beyond 32 bits and comes out as INT32_MAX.
  fake_.ScriptCalls({Reply(std::u16string(33531, u'9'))});
  EXPECT_EQ(INT32_MAX, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
}

TEST_F(Transaction, ReplyLongerThanTheRoomIsAFailedCall) {
  // One unit more than fits: 67064 bytes against 67062. The system reports that more data is there
  // (234), and since this is the first call the result is -1; the part that did fit does not count
  // as a reply.
  fake_.ScriptCalls({Reply(std::u16string(33532, u'1'))});
  const RunOutcome outcome = RunPipeTransaction(ReadRunInputs(options_), fake_);
  EXPECT_EQ(-1, outcome.result);
  EXPECT_EQ(234u, outcome.system_error);
  EXPECT_FALSE(outcome.reply_came);
}

TEST_F(Transaction, StartGuardIsHeldOnlyWhileTheServerIsCreated) {
  fake_.ScriptCalls({NoServer(), NoServer(), Reply(u"42")});
  EXPECT_EQ(42, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  ASSERT_EQ(1, fake_.ServersStarted());
  EXPECT_EQ(std::vector<std::u16string>{kStartGuard}, fake_.ProcessStarts()[0].held_mutexes);
  for (const RecordedPipeCall& call : fake_.PipeCalls()) EXPECT_TRUE(call.held_mutexes.empty());
  // The mutex is released right after the process is created and before the next call, so the
  // retries do not keep other clients waiting for it; its handle is closed only after the last
  // call. The first retry follows the start without a pause, and the 16 ms come after that retry
  // has missed.
  const std::vector<std::string> expected = {
      "CallPipe \\\\.\\pipe\\S1",
      "CreateMutex //./pipe/S1",
      "Wait //./pipe/S1 signaled",
      "ModuleFileName",
      "StartProcess C:/Tools/Product/vqPipeServer.exe",
      "Release //./pipe/S1",
      "CallPipe \\\\.\\pipe\\S1",
      "Sleep 16",
      "CallPipe \\\\.\\pipe\\S1",
      "Close //./pipe/S1",
  };
  EXPECT_EQ(expected, fake_.Events());
}

TEST_F(Transaction, StartedServerGetsTheServerCommandLine) {
  SetCommandLine({u"/session_id:s1", u"/command:Execute", u"/client_log_file:c:\\log.txt", u"/in_file:a"});
  fake_.ScriptCalls({NoServer(), Reply(u"0")});
  EXPECT_EQ(0, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  ASSERT_EQ(1, fake_.ServersStarted());
  // The /in_file option is left out, as it travels in the request alone, while /command goes both
  // ways.
  EXPECT_EQ(u"\"/SESSION_ID:S1\"\"/COMMAND:EXECUTE\"\"/CLIENT_LOG_FILE:C:\\LOG.TXT\"",
            fake_.ProcessStarts()[0].command_line);
}

struct StartGuardCase {
  const char* name;
  MutexScript guard;
  uint32_t system_error;  // why the guard was not taken, as the system says
};

void PrintTo(const StartGuardCase& row, std::ostream* os) { *os << row.name; }

class StartGuardNotTaken : public Transaction, public ::testing::WithParamInterface<StartGuardCase> {};

TEST_P(StartGuardNotTaken, CreatesNoProcess) {
  fake_.ScriptMutex(kStartGuard, GetParam().guard);
  fake_.ScriptCalls({NoServer()});
  const RunOutcome outcome = RunPipeTransaction(ReadRunInputs(options_), fake_);
  EXPECT_EQ(-10, outcome.result);
  EXPECT_EQ(GetParam().system_error, outcome.system_error);
  EXPECT_EQ(0, fake_.ServersStarted());
  EXPECT_EQ(1u, fake_.PipeCalls().size());
  EXPECT_TRUE(fake_.Sleeps().empty());
  EXPECT_EQ(u"\nFailed to start application (-10).", Rendering(outcome));
  // Searching back from position 0 can match only at the start, so 0 would mean a Release event. A
  // mutex that was not obtained must not be released.
  for (const std::string& event : fake_.Events()) EXPECT_NE(0u, event.rfind("Release", 0)) << event;
}

INSTANTIATE_TEST_SUITE_P(
    Guards, StartGuardNotTaken,
    ::testing::Values(StartGuardCase{"NotCreated", MutexScript{true, {}, false, 6}, 6},
                      StartGuardCase{"WaitFailed", MutexScript{false, {WaitOutcome::kFailed}, false, 87}, 87},
                      StartGuardCase{"WaitTimedOut", MutexScript{false, {WaitOutcome::kTimeout}, false},
                                     kSystemErrorTimeout}),
    CaseName());

TEST_F(Transaction, AbandonedStartGuardIsOwnedAndGivenBack) {
  // Abandoned means that the former owner ended without releasing the mutex; Windows still makes
  // the waiter its owner. The start must therefore go ahead, and the mutex must be released as
  // after a normal wait.
  fake_.ScriptMutex(kStartGuard, MutexScript{false, {WaitOutcome::kAbandoned}, false});
  fake_.ScriptCalls({NoServer(), Reply(u"42")});
  EXPECT_EQ(42, RunPipeTransaction(ReadRunInputs(options_), fake_).result);
  EXPECT_EQ(1, fake_.ServersStarted());
  // Index 1 is the retry after the start, so an empty list shows the release came before it.
  EXPECT_TRUE(fake_.PipeCalls()[1].held_mutexes.empty());
}

TEST_F(Transaction, StartServerLockedGivesMinusOneWhenTheGuardIsNotTaken) {
  // One outcome for each wait, used in order: the first StartServerLocked call meets the failed
  // wait and starts nothing, the second gets the same guard and starts the server.
  fake_.ScriptMutex(u"G", MutexScript{false, {WaitOutcome::kFailed, WaitOutcome::kSignaled}, false});
  CNamedMutex guard(vq_string(u"G"), fake_);
  // A whole transaction reports a guard that was not taken as -10; the -1 is the result of this
  // step alone.
  EXPECT_EQ(-1, StartServerLocked(guard, BuildServerCommandLine(options_), fake_).result);
  EXPECT_EQ(0, fake_.ServersStarted());
  EXPECT_EQ(1, StartServerLocked(guard, BuildServerCommandLine(options_), fake_).result);
  EXPECT_EQ(1, fake_.ServersStarted());
  EXPECT_FALSE(fake_.IsHeld(u"G"));
}

}  // namespace

// Who may serve the client's pipe: the decision by the owner's account, and
// the transaction that asks for it before each write, never writing to and
// never starting a server beside a pipe it refuses.
#include "client/pipe_owner_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/pipe_transaction.h"
#include "client/run_diagnostic.h"
#include "client_test_support.h"

namespace {

// One account kind and whether IsTrustedPipeOwner accepts it. The three accepted kinds are the
// user itself, LocalSystem and the Administrators; kOther is refused.
struct KindCase {
  const char* name;
  AccountKind kind;
  bool trusted;
};

void PrintTo(const KindCase& row, std::ostream* os) { *os << row.name; }

class OwnerKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(OwnerKinds, AreTrustedOnlyWhenTheyCouldReadTheRequestAnyway) {
  EXPECT_EQ(GetParam().trusted, IsTrustedPipeOwner(GetParam().kind));
}

INSTANTIATE_TEST_SUITE_P(Kinds, OwnerKinds,
                         ::testing::Values(KindCase{"OwnUser", AccountKind::kOwnUser, true},
                                           KindCase{"LocalSystem", AccountKind::kLocalSystem, true},
                                           KindCase{"Administrators", AccountKind::kAdministrators, true},
                                           KindCase{"AnotherAccount", AccountKind::kOther, false}),
                         CaseName());

const std::u16string kMallory = u"OTHERPC\\mallory";
// Joined directly to the account name in the expected texts, which is why it begins with a comma.
// The rows for the pipe's owner and for the serving process's user share this ending.
const std::u16string kNotTrusted =
    u", not this user, LocalSystem or the Administrators group; a process of that account may have created "
    u"the pipe before the server.";

// Ready answers for the account query, one for each kind. The kind decides the outcome, and the
// name is used in the text of a refusal.
PipeAccount Own() { return AccountFound(AccountKind::kOwnUser, u"HOST\\client"); }
PipeAccount System() { return AccountFound(AccountKind::kLocalSystem, u"NT AUTHORITY\\SYSTEM"); }
PipeAccount Admins() { return AccountFound(AccountKind::kAdministrators, u"BUILTIN\\Administrators"); }
PipeAccount Other() { return AccountFound(AccountKind::kOther, kMallory); }

struct OwnerCase {
  const char* name;
  bool written;  // the request reached the judged pipe; otherwise the owner was refused
  // Holds two answers: the owner kept on the pipe, then the user of the process that serves it.
  // The second is asked for only when the first is NoAccount. In the row AnotherAccount the second
  // answer would be accepted, yet the request is refused on the first.
  OwnerScript owner;
  std::vector<PipeOutcome> calls;
  int32_t result;
  // The code of a query or exchange that failed, for example 5 when the owner cannot be read. It
  // is 0 when the account was read and refused, since no system call failed then.
  uint32_t system_error;
  int servers_started;
  std::vector<std::string> queries;  // what the check asked, over all calls
  std::u16string diagnostic;         // the whole run's, system part included
};

void PrintTo(const OwnerCase& row, std::ostream* os) { *os << row.name; }

class PipeOwners : public ClientTest, public ::testing::WithParamInterface<OwnerCase> {
 protected:
  void SetUp() override {
    // The base set-up clears the options, so the command line can be filled only after it.
    ClientTest::SetUp();
    SetCommandLine({u"/session_id:s1", u"/command:NO_OP"});
  }
};

TEST_P(PipeOwners, DecideWhetherTheRequestIsWritten) {
  const OwnerCase& row = GetParam();
  // The owner and the calls are scripted before the run, because the check takes place within a
  // pipe call, between opening the pipe and writing to it.
  fake_.ScriptOwner(row.owner);
  fake_.ScriptCalls(row.calls);

  // Calls the transaction directly, without the run guard and the log around it, so that the
  // outcome's fields can be checked one by one. RefusedRun below covers the way through RunClient.
  const RunOutcome outcome = RunPipeTransaction(ReadRunInputs(options_), fake_);

  EXPECT_EQ(row.result, outcome.result);
  EXPECT_EQ(row.system_error, outcome.system_error);
  // Every scripted call must have been used. Together with the base fixture's check for unscripted
  // calls, this fixes the exact number of calls.
  EXPECT_EQ(0u, fake_.PendingCalls());
  EXPECT_EQ(row.servers_started, fake_.ServersStarted());
  // The list covers all calls of the run, so it also shows which of them were judged.
  // AnotherAccountAfterTheStart makes three calls but expects one query, as the first two found no
  // pipe to open.
  EXPECT_EQ(row.queries, fake_.OwnerQueries());
  const bool refused = outcome.owner_refusal.refused;
  // Refusal and writing exclude each other, and one of them must hold in every row: a failed
  // exchange with an accepted owner still counts as written.
  EXPECT_EQ(!row.written, refused);
  EXPECT_FALSE(refused && outcome.reply_came) << "a refused pipe gives no reply";
  // The last call is the one judged; a refused pipe gets nothing.
  ASSERT_FALSE(fake_.PipeCalls().empty());
  EXPECT_EQ(row.written, fake_.PipeCalls().back().written);
  std::u16string diagnostic;
  // The text is rendered from the outcome alone. A refusal gives its own sentence, followed by the
  // system's message only where a query failed with a code.
  RenderRunDiagnostic(outcome, fake_, error_message_, diagnostic);
  EXPECT_EQ(row.diagnostic, diagnostic);
}

// Names for the table's second column, so that a row reads as written or not sent instead of a
// bare true or false.
constexpr bool kWritten = true;
constexpr bool kNotSent = false;
// An owner found on the pipe, or a failure to read it, settles the matter with this one query.
const std::vector<std::string> kOwner = {"DescriptorOwner"};
// The order counts: the serving process is asked about only after the pipe has turned out to keep
// no owner.
const std::vector<std::string> kOwnerThenServer = {"DescriptorOwner", "ServerProcessUser"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Owners, PipeOwners,
    ::testing::Values(
        OwnerCase{"OwnUser", kWritten,                          {Own(), NoAccount()},                    {Reply(u"42")}, 42, 0, 0, kOwner, u""},
        OwnerCase{"LocalSystem", kWritten,                      {System(), NoAccount()},                 {Reply(u"42")}, 42, 0, 0, kOwner, u""},
        OwnerCase{"Administrators", kWritten,                   {Admins(), NoAccount()},                 {Reply(u"42")}, 42, 0, 0, kOwner, u""},
        OwnerCase{"AnotherAccount", kNotSent,                   {Other(), Own()},                        {Reply(u"42")}, -1, 0, 0, kOwner,
                  u"The request was not sent: the pipe's owner is " + kMallory + kNotTrusted},
        OwnerCase{"OwnerUnreadable", kNotSent,                  {AccountQueryFails(5), Own()},           {Reply(u"42")}, -1, 5, 0, kOwner,
                  u"The request was not sent: the pipe's owner could not be read. Access denied. (5)"},
        // Wine keeps no owner on a pipe: the serving process's user decides.
        OwnerCase{"NoOwnerServedByOwnUser", kWritten,           {NoAccount(), Own()},                    {Reply(u"42")}, 42, 0, 0, kOwnerThenServer, u""},
        OwnerCase{"NoOwnerServedByLocalSystem", kWritten,       {NoAccount(), System()},                 {Reply(u"42")}, 42, 0, 0, kOwnerThenServer, u""},
        OwnerCase{"NoOwnerServedByAdministrators", kWritten,    {NoAccount(), Admins()},                 {Reply(u"42")}, 42, 0, 0, kOwnerThenServer, u""},
        OwnerCase{"NoOwnerServedByAnotherAccount", kNotSent,    {NoAccount(), Other()},                  {Reply(u"42")}, -1, 0, 0, kOwnerThenServer,
                  u"The request was not sent: the pipe keeps no owner and the process that serves it runs as " + kMallory + kNotTrusted},
        OwnerCase{"NoOwnerAndServerUserUnreadable", kNotSent,   {NoAccount(), AccountQueryFails(5)},     {Reply(u"42")}, -1, 5, 0, kOwnerThenServer,
                  u"The request was not sent: the pipe keeps no owner and the user of the process that serves it could not be read. Access denied. (5)"},
        OwnerCase{"NoOwnerAndNoServerUser", kNotSent,           {NoAccount(), NoAccount()},              {Reply(u"42")}, -1, 0, 0, kOwnerThenServer,
                  u"The request was not sent: the pipe keeps no owner and the user of the process that serves it could not be read."},
        // Judged before the exchange: a refusal hides the exchange's own failure.
        OwnerCase{"AnotherAccountWhoseExchangeFails", kNotSent, {Other(), Own()},                        {ExchangeFails(233)}, -1, 0, 0, kOwner,
                  u"The request was not sent: the pipe's owner is " + kMallory + kNotTrusted},
        OwnerCase{"OwnUserWhoseExchangeFails", kWritten,        {Own(), NoAccount()},                    {ExchangeFails(233)}, -1, 233, 0, kOwner, u" LastError (233)"},
        // A pipe that is not opened has no owner to judge.
        OwnerCase{"AnotherAccountAfterTheBusyWait", kNotSent,   {Other(), Own()},                        {PipeBusy(), Reply(u"42")}, -1, 0, 0, kOwner,
                  u"The request was not sent: the pipe's owner is " + kMallory + kNotTrusted},
        // The pipe that appears after the start is judged as well: another
        // account's process may have been quicker than the server.
        OwnerCase{"AnotherAccountAfterTheStart", kNotSent,      {Other(), Own()},                        {NoServer(), NoServer(), Reply(u"42")}, -1, 0, 1, kOwner,
                  u"The request was not sent: the pipe's owner is " + kMallory + kNotTrusted},
        OwnerCase{"OwnUserAfterTheStart", kWritten,             {Own(), NoAccount()},                    {NoServer(), Reply(u"42")}, 42, 0, 1, kOwner, u""}),
    CaseName());
// clang-format on

class RefusedRun : public ClientTest {};

// Takes a refusal through the whole run, to show that its sentence reaches both the log and the
// debugger and that the result is -1.
TEST_F(RefusedRun, LogsTheOwnersAccountAndWhyNothingWasSent) {
  SetCommandLine({u"/session_id:s1", u"/command:NO_OP"});
  fake_.ScriptOwner({Other(), Own()});
  // The reply 42 is scripted but must not come through; the result -1 shows that the refusal came
  // before the exchange.
  fake_.ScriptCalls({Reply(u"42")});

  EXPECT_EQ(-1, RunClient(Process(), fake_));

  // The result -1 adds no sentence of its own, so the quoted text begins with the refusal and has
  // no line break in front.
  const std::u16string line =
      u"vqPipeClient: own failure -1: \"The request was not sent: the pipe's owner is " + kMallory +
      kNotTrusted + u"\"";
  EXPECT_EQ(std::vector<std::u16string>{line}, log_.texts);
  EXPECT_EQ(std::vector<std::u16string>{line}, fake_.DebugOutputs());
  // A refused pipe does exist, so it must not be treated like a missing one, which would make the
  // client start a server.
  EXPECT_EQ(0, fake_.ServersStarted());
}

}  // namespace

// vq_run --load's arguments: what is run, and every value that it refuses
// rather than changes.
#include "reference/run/load_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference/run/run_arguments.h"

namespace {

using Arguments = std::vector<std::u16string>;

TEST(LoadArguments, TakesItsOptionsAndGivesTheRestToEveryClient) {
  RunArguments parsed;
  std::string error;
  ASSERT_TRUE(ParseRunArguments(
      {u"--load", u"--clients", u"200", u"--rounds", u"3", u"--sessions", u"20", u"--session-prefix",
       u"Team_A-", u"--client", u"C:\\x\\vqPipeClient.exe", u"--call-timeout-ms", u"9000", u"--timeout-ms",
       u"120000", u"/COMMAND:NO_OP", u"--help", u"/X:1"},
      parsed, error))
      << error;
  EXPECT_EQ(RunMode::kLoad, parsed.mode);
  const LoadSettings& load = parsed.load;
  EXPECT_EQ(200u, load.clients);
  EXPECT_EQ(3u, load.rounds);
  EXPECT_EQ(20u, load.sessions);
  EXPECT_EQ(u"Team_A-", load.session_prefix);
  EXPECT_EQ(u"C:\\x\\vqPipeClient.exe", load.client);
  EXPECT_EQ(9000u, load.call_timeout_ms);
  EXPECT_EQ(120000u, load.run_timeout_ms);
  // From the first argument that is not one of --load's, all go to the client.
  EXPECT_EQ((Arguments{u"/COMMAND:NO_OP", u"--help", u"/X:1"}), load.client_options);
  EXPECT_EQ(u"Team_A-1", LoadSession(load, 0));
  EXPECT_EQ(u"Team_A-20", LoadSession(load, 19));
}

TEST(LoadArguments, HasDefaultsAndTakesTheClientsOptionsAfterTheSeparator) {
  LoadSettings load;
  std::string error;
  ASSERT_TRUE(ParseLoadArguments({}, load, error)) << error;
  EXPECT_EQ(20u, load.clients);
  EXPECT_EQ(1u, load.rounds);
  EXPECT_EQ(1u, load.sessions);
  EXPECT_EQ(u"LOAD1", LoadSession(load, 0));
  EXPECT_EQ(u"", load.client);
  EXPECT_EQ(60000u, load.call_timeout_ms);
  EXPECT_EQ(600000u, load.run_timeout_ms);
  EXPECT_TRUE(load.client_options.empty());
  ASSERT_TRUE(ParseLoadArguments({u"--clients", u"2", u"--", u"--rounds", u"5"}, load, error)) << error;
  EXPECT_EQ(1u, load.rounds);
  EXPECT_EQ((Arguments{u"--rounds", u"5"}), load.client_options);
}

TEST(LoadArguments, AskingForTheHelpGivesTheHelpWhichHoldsTheForm) {
  RunArguments parsed;
  std::string error;
  for (const Arguments& help :
       {Arguments{u"--load", u"--help"}, Arguments{u"--load", u"--clients", u"5", u"-h"},
        Arguments{u"--load", u"/?"}}) {
    ASSERT_TRUE(ParseRunArguments(help, parsed, error)) << error;
    EXPECT_EQ(RunMode::kHelp, parsed.mode);
  }
  EXPECT_NE(std::string::npos, RunUsage().find("vq_run --load [--clients N]"));
  EXPECT_NE(std::string::npos, RunHelp().find(LoadHelp()));
}

struct BadCase {
  const char* name;
  Arguments arguments;
  std::string error;
};

void PrintTo(const BadCase& row, std::ostream* os) { *os << row.name; }

class BadLoadArguments : public testing::TestWithParam<BadCase> {};

TEST_P(BadLoadArguments, AreRefusedWithTheReason) {
  LoadSettings load;
  std::string error;
  EXPECT_FALSE(ParseLoadArguments(GetParam().arguments, load, error));
  EXPECT_EQ(GetParam().error, error);
}

const char kClients[] = "--clients needs clients at once from 1 to 1000";
const char kRounds[] = "--rounds needs rounds from 1 to 10000";
const char kCallTimeout[] = "--call-timeout-ms needs milliseconds from 1 to 4294967294";
const char kPrefix[] = "--session-prefix needs 1 to 200 letters, digits, '_' or '-'";

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BadLoadArguments, testing::Values(
    //     name                          arguments                                          error
    BadCase{"ClientsWithoutValue",       {u"--clients"},                                    kClients},
    BadCase{"ClientsZero",               {u"--clients", u"0"},                              kClients},
    BadCase{"ClientsAboveMost",          {u"--clients", u"1001"},                           kClients},
    BadCase{"ClientsNotANumber",         {u"--clients", u"2x"},                             kClients},
    BadCase{"ClientsNegative",           {u"--clients", u"-5"},                             kClients},
    BadCase{"RoundsAboveMost",           {u"--rounds", u"10001"},                           kRounds},
    BadCase{"CallTimeoutInfinite",       {u"--call-timeout-ms", u"4294967295"},             kCallTimeout},
    BadCase{"RunTimeoutZero",            {u"--timeout-ms", u"0"},                           "--timeout-ms needs milliseconds from 1 to 4294967294"},
    BadCase{"MoreSessionsThanClients",   {u"--clients", u"3", u"--sessions", u"4"},         "--sessions 4 is more than --clients 3: a session would have no client"},
    BadCase{"MoreSessionsThanDefault",   {u"--sessions", u"21"},                            "--sessions 21 is more than --clients 20: a session would have no client"},
    BadCase{"PrefixWithBackslash",       {u"--session-prefix", u"A\\B"},                    kPrefix},
    BadCase{"PrefixWithBlank",           {u"--session-prefix", u"A B"},                     kPrefix},
    BadCase{"PrefixEmpty",               {u"--session-prefix", u""},                        kPrefix},
    BadCase{"PrefixTooLong",             {u"--session-prefix", std::u16string(201, u'A')},  kPrefix},
    BadCase{"ClientEmpty",               {u"--client", u""},                                "--client needs the path of vqPipeClient.exe"},
    BadCase{"UnknownOption",             {u"--client-count", u"5"},                         "unknown option --client-count of --load (a client's option begins with /)"},
    BadCase{"SessionAmongClientOptions", {u"/COMMAND:NO_OP", u"/session_id:X"},             "the client's options hold /session_id:X: --load names the sessions itself (--sessions, --session-prefix)"}),
    [](const testing::TestParamInfo<BadCase>& row) { return row.param.name; });
// clang-format on

TEST(LoadArguments, ThePrefixTakesItsLongestLengthAndEveryAllowedKind) {
  LoadSettings load;
  std::string error;
  EXPECT_TRUE(ParseLoadArguments({u"--session-prefix", std::u16string(200, u'z')}, load, error)) << error;
  EXPECT_TRUE(ParseLoadArguments({u"--session-prefix", u"aZ09_-"}, load, error)) << error;
  EXPECT_TRUE(ParseLoadArguments({u"--clients", u"1000", u"--sessions", u"1000"}, load, error)) << error;
}

}  // namespace

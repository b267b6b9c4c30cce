/*
 * Turns session options into pipe names and start-guard names and checks both. BuildPipeName takes
 * the first session option, refuses a value that is not one plain path part, and puts the rest in
 * upper case behind the prefix; MakeMutexName then derives the guard's name from that result. The
 * allocation tests steer a plain predicate function through two globals, which have to be set
 * before the predicate is installed.
 */
#include "client/pipe_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_test_support.h"

namespace {

struct NamedSession {
  std::u16string option;
  std::u16string pipe_name;
  std::u16string mutex_name;
};

// GoogleTest finds this by argument type when it prints a parameter, so it must stay in the row's
// namespace.
void PrintTo(const NamedSession& row, std::ostream* os) { *os << Narrow(row.option); }

class PipeNames : public ClientTest, public ::testing::WithParamInterface<NamedSession> {};

TEST_P(PipeNames, NameThePipeAndTheStartGuardInUpperCase) {
  SetCommandLine({u"/command:NO_OP", GetParam().option, u"/session_id:later"});
  const TextBlock pipe_name = BuildPipeName(options_);
  ASSERT_NE(nullptr, pipe_name);
  EXPECT_EQ(GetParam().pipe_name, std::u16string(pipe_name.get()));
  EXPECT_EQ(GetParam().mutex_name, MakeMutexName(pipe_name.get()));
}

// Only ASCII letters change case: in the last row the non-ASCII letter stays as it is while b and
// c become B and C.
INSTANTIATE_TEST_SUITE_P(
    Sessions, PipeNames,
    ::testing::Values(NamedSession{u"/session_id:abc12", u"\\\\.\\pipe\\ABC12", u"//./pipe/ABC12"},
                      NamedSession{u"/SESSION_ID:S1", u"\\\\.\\pipe\\S1", u"//./pipe/S1"},
                      NamedSession{u"/Session_Id:a.b", u"\\\\.\\pipe\\A.B", u"//./pipe/A.B"},
                      // Only a value of exactly one or two dots names a directory.
                      NamedSession{u"/session_id:...", u"\\\\.\\pipe\\...", u"//./pipe/..."},
                      NamedSession{u"/session_id:.x", u"\\\\.\\pipe\\.X", u"//./pipe/.X"},
                      NamedSession{u"/session_id:\u00e4b c", u"\\\\.\\pipe\\\u00e4B C",
                                   u"//./pipe/\u00e4B C"}));

class RefusedSessions : public ClientTest, public ::testing::WithParamInterface<std::u16string> {};

TEST_P(RefusedSessions, NameNoPipe) {
  SetCommandLine({u"/command:NO_OP", GetParam()});
  EXPECT_EQ(nullptr, BuildPipeName(options_));
}

// Either slash is refused, alone or inside the value, since the result would no longer be one name
// directly below the prefix.
INSTANTIATE_TEST_SUITE_P(Values, RefusedSessions,
                         ::testing::Values(u"/in_file:no-session", u"/session_id:", u"/SESSION_ID",
                                           u"/session_id:.", u"/session_id:..", u"/session_id:a\\b",
                                           u"/session_id:a/b", u"/session_id:\\", u"/session_id:/",
                                           u"/session_id:..\\c:\\x.txt", u"/session_id:a/../../c:/x.txt"));

TEST_F(ClientTest, EmptyCommandLineNamesNoPipe) { EXPECT_EQ(nullptr, BuildPipeName(options_)); }

TEST_F(ClientTest, FirstSessionOptionNamesThePipe) {
  // The first option is unusable and the second is fine, yet no name comes out: there is no
  // fallback to a later option.
  SetCommandLine({u"/session_id:a/b", u"/session_id:ok"});
  EXPECT_EQ(nullptr, BuildPipeName(options_));
}

std::vector<std::size_t>* requested_sizes = nullptr;
std::size_t failing_size = 0;

bool RecordAndFailSize(std::size_t units) {
  if (requested_sizes != nullptr) requested_sizes->push_back(units);
  return units == failing_size;
}

TEST_F(ClientTest, PipeNameBlockHoldsPrefixSessionAndTerminatorExactly) {
  std::vector<std::size_t> sizes;
  requested_sizes = &sizes;
  failing_size = 0;
  SetAllocationFailurePredicate(RecordAndFailSize);
  const TextBlock pipe_name = BuildPipeNameForSession(u"ABC12");
  // Predicate and pointer are cleared before the ASSERT, which leaves the test when it fails; the
  // pointer would then outlive the local vector.
  SetAllocationFailurePredicate(nullptr);
  requested_sizes = nullptr;
  ASSERT_NE(nullptr, pipe_name);
  EXPECT_EQ((std::vector<std::size_t>{9 + 5 + 1}), sizes);
  EXPECT_EQ(std::u16string(u"\\\\.\\pipe\\ABC12") + u'\0', std::u16string(pipe_name.get(), 9 + 5 + 1));
}

TEST_F(ClientTest, PipeNameAllocationFailureGivesNoName) {
  // S1 needs 9 + 2 + 1 = 12 units and fails; S12 needs 13 and gets its block.
  failing_size = 9 + 2 + 1;
  SetAllocationFailurePredicate(RecordAndFailSize);
  EXPECT_EQ(nullptr, BuildPipeNameForSession(u"S1"));
  EXPECT_NE(nullptr, BuildPipeNameForSession(u"S12"));
}

TEST(MakeMutexName, TurnsEveryBackslashIntoASlashAndNothingElse) {
  EXPECT_EQ(u"", MakeMutexName(nullptr));
  EXPECT_EQ(u"", MakeMutexName(u""));
  EXPECT_EQ(u"a/b//c/", MakeMutexName(u"a\\b\\\\c\\"));
  EXPECT_EQ(u"x/y:Z \u00e4", MakeMutexName(u"x/y:Z \u00e4"));
}

}  // namespace

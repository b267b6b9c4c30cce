#include "protocol/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "options/command_line.h"

namespace {

OptionStore StoreOf(std::u16string_view command_line) {
  OptionStore store;
  SplitCommandLine(store, command_line);
  return store;
}

// The keyword is found in any case and the later session option is ignored. On failure the output
// is emptied, so a caller cannot go on with the value "previous" or one from an earlier call.
TEST(GetSessionId, GivesTheUpperCasedSessionValue) {
  std::u16string session = u"previous";
  EXPECT_TRUE(GetSessionId(StoreOf(u"p.exe /COMMAND:x /Session_Id:ab7 /SESSION_ID:other"), session));
  EXPECT_EQ(u"AB7", session);
  EXPECT_FALSE(GetSessionId(StoreOf(u"p.exe /SESSIONID:ab7"), session));
  EXPECT_EQ(u"", session);
}

// The longest session value a pipe name can carry, and one unit more.
const std::u16string kLongestSession(247, u'X');
const std::u16string kTooLongSession(248, u'X');

struct SessionCase {
  const char* name;
  std::u16string option;
  std::u16string pipe_name;  // empty: refused, no pipe is named
};

void PrintTo(const SessionCase& row, std::ostream* os) { *os << row.name; }

class SessionValues : public ClientTest, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionValues, NameThePipeAndTheStartGuardInUpperCaseOrNothing) {
  SetCommandLine({u"/command:NO_OP", GetParam().option});
  const TextBlock pipe_name = BuildPipeName(options_);
  // A refused value has no pipe name to derive a mutex name from, so the test ends here.
  if (GetParam().pipe_name.empty()) {
    EXPECT_EQ(nullptr, pipe_name);
    return;
  }
  ASSERT_NE(nullptr, pipe_name);
  EXPECT_EQ(GetParam().pipe_name, std::u16string(pipe_name.get()));
  std::u16string mutex_name = GetParam().pipe_name;
  // Windows reserves the backslash in a mutex name for a namespace prefix such as Global\, so the
  // pipe name cannot serve unchanged: \\.\pipe\S1 has to become //./pipe/S1.
  std::replace(mutex_name.begin(), mutex_name.end(), u'\\', u'/');
  EXPECT_EQ(mutex_name, MakeMutexName(pipe_name.get()));
}

// The kit and the checker name the pipe as the client does, and refuse the
// same session values.
TEST_P(SessionValues, NameThePipeOfEveryPeerAsTheClientDoes) {
  SetCommandLine({u"/command:NO_OP", GetParam().option});
  std::u16string session;
  GetSessionId(options_, session);
  EXPECT_EQ(GetParam().pipe_name, MakePipeName(session));
}

// Dots and blanks are refused at the end alone: .x and "a. b" give a name, while "x." and "x " do
// not. Cutting them off instead would let two different values share one pipe.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionValues,
    ::testing::Values(
        SessionCase{"LowerCase", u"/session_id:abc12", u"\\\\.\\pipe\\ABC12"},
        SessionCase{"UpperCase", u"/SESSION_ID:S1", u"\\\\.\\pipe\\S1"},
        SessionCase{"InnerDot", u"/Session_Id:a.b", u"\\\\.\\pipe\\A.B"},
        SessionCase{"LeadingDot", u"/session_id:.x", u"\\\\.\\pipe\\.X"},
        SessionCase{"InnerDotAndBlank", u"/session_id:a. b", u"\\\\.\\pipe\\A. B"},
        // Only a to z are upper-cased: the run guards of \u00e4 and \u00c4 differ, though
        // Windows takes their pipes for one.
        SessionCase{"NonAsciiKeptAsTyped", u"/session_id:\u00e4b c", u"\\\\.\\pipe\\\u00e4B C"},
        SessionCase{"Longest", u"/session_id:" + kLongestSession, u"\\\\.\\pipe\\" + kLongestSession},
        SessionCase{"NoOption", u"/in_file:no-session", u""}, SessionCase{"Empty", u"/session_id:", u""},
        SessionCase{"NoColon", u"/SESSION_ID", u""},
        // Trailing dots and blanks, which Windows drops from a pipe's name.
        SessionCase{"Dot", u"/session_id:.", u""}, SessionCase{"DotDot", u"/session_id:..", u""},
        SessionCase{"ThreeDots", u"/session_id:...", u""}, SessionCase{"Blank", u"/session_id: ", u""},
        SessionCase{"DotBlankDot", u"/session_id:. .", u""},
        SessionCase{"TrailingDot", u"/session_id:x.", u""},
        SessionCase{"TrailingBlank", u"/session_id:x ", u""},
        SessionCase{"TrailingDotsAndBlank", u"/session_id:x. .", u""},
        // Separators, which lead out of the pipe namespace.
        SessionCase{"Backslash", u"/session_id:a\\b", u""}, SessionCase{"Slash", u"/session_id:a/b", u""},
        SessionCase{"BackslashAlone", u"/session_id:\\", u""},
        SessionCase{"SlashAlone", u"/session_id:/", u""},
        SessionCase{"UpToADiskFile", u"/session_id:..\\c:\\x.txt", u""},
        SessionCase{"UpToADiskFileWithSlashes", u"/session_id:a/../../c:/x.txt", u""},
        // A pipe name longer than Windows allows: no server could create it.
        SessionCase{"TooLong", u"/session_id:" + kTooLongSession, u""}),
    CaseName());

TEST_F(ClientTest, EmptyCommandLineNamesNoPipe) { EXPECT_EQ(nullptr, BuildPipeName(options_)); }

TEST_F(ClientTest, FirstSessionOptionNamesThePipe) {
  SetCommandLine({u"/session_id:first", u"/session_id:later"});
  const TextBlock pipe_name = BuildPipeName(options_);
  ASSERT_NE(nullptr, pipe_name);
  EXPECT_EQ(u"\\\\.\\pipe\\FIRST", std::u16string(pipe_name.get()));
  // A refused first value is final. The valid /session_id:ok behind it is not tried, or the client
  // would talk to another session than the one named first.
  SetCommandLine({u"/session_id:a/b", u"/session_id:ok"});
  EXPECT_EQ(nullptr, BuildPipeName(options_));
}

// Null when no test is recording. A test points it at a local vector and must set it back before
// that vector goes out of scope.
std::vector<std::size_t>* requested_sizes = nullptr;
std::size_t failing_size = 0;

// Called with the size of a request in char16_t units; true makes that request fail.
bool RecordAndFailSize(std::size_t units) {
  if (requested_sizes != nullptr) requested_sizes->push_back(units);
  return units == failing_size;
}

TEST_F(ClientTest, PipeNameBlockHoldsPrefixSessionAndTerminatorExactly) {
  std::vector<std::size_t> sizes;
  requested_sizes = &sizes;
  // No request of 0 units is expected, so nothing fails and the predicate just records.
  failing_size = 0;
  SetAllocationFailurePredicate(RecordAndFailSize);
  const TextBlock pipe_name = BuildPipeNameForSession(u"ABC12");
  // Taken off before the first ASSERT, which would leave the test at once with the predicate still
  // in place and the pointer aimed at a dead vector.
  SetAllocationFailurePredicate(nullptr);
  requested_sizes = nullptr;
  ASSERT_NE(nullptr, pipe_name);
  // One allocation of 9 units for the prefix, 5 for ABC12 and 1 for the terminator. A second or
  // larger request would fail the comparison too.
  EXPECT_EQ((std::vector<std::size_t>{9 + 5 + 1}), sizes);
  EXPECT_EQ(std::u16string(u"\\\\.\\pipe\\ABC12") + u'\0', std::u16string(pipe_name.get(), 9 + 5 + 1));
}

TEST_F(ClientTest, PipeNameAllocationFailureGivesNoName) {
  // The size asked for with S1: prefix, two units and terminator make 12. S12 needs 13 and so
  // still gets its block, which shows that the failure was the allocation's and not the value's.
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

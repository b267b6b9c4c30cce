// The reference vqPipeServer.exe, through the real client and directly on its
// pipe: its replies, its reuse by later clients, EXIT, and how it refuses
// what it must not serve.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "run_client_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr DWORD kServerEndMs = 5000;
// Exit codes are unsigned, so a negative code appears as 2^32 plus its value: 4294967296 - 7 =
// 4294967289.
constexpr DWORD kExitPipeNameEmpty = 4294967289;          // -7
constexpr DWORD kExitFailedToConnectToPipe = 4294967285;  // -11

std::wstring Arguments(const std::wstring& session, const std::wstring& command) {
  return L"/SESSION_ID:" + session + L" /COMMAND:" + command;
}

// A folder with the client and the reference server, and a session of its own.
class ReferenceServer : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test starts without both
    // programs in place.
    ASSERT_TRUE(folder_.CopyFromBuild(kClient, kClient));
    ASSERT_TRUE(folder_.CopyFromBuild(kServer, kServer));
  }

  // Each call is a new client process, but all of a test's calls name the same session and so meet
  // at the same server.
  DWORD Run(const std::wstring& command) {
    return RunClient(folder_, Arguments(session_, command), folder_.Path());
  }

  // The pid that the running server reports, after checking that it is the
  // server beside the client.
  DWORD ServerProcessId() {
    // The server's reply comes back as the client's exit code, so the code itself is the pid. An
    // error code here shows up as a process that cannot be opened.
    const DWORD pid = Run(L"GET_PROCESS_ID");
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    EXPECT_TRUE(process) << "no process " << pid;
    // The ASSERT macros need a function returning void, so the failure is recorded by EXPECT and
    // the function leaves by hand.
    if (!process) return pid;
    wchar_t image[MAX_PATH * 4] = {};
    DWORD size = MAX_PATH * 4;
    EXPECT_TRUE(QueryFullProcessImageNameW(process.Get(), 0, image, &size));
    // On success size has changed from the buffer's capacity to the length of the path without its
    // zero, which bounds the string built here.
    EXPECT_EQ(NormalisedPath(folder_.File(kServer)), NormalisedPath(std::wstring(image, size)));
    return pid;
  }

  TempFolder folder_;
  // The name holds this test program's process id and is therefore the same for each test of the
  // fixture in one run. The tests stay apart because folder_ ends the programs left in it when the
  // fixture is destroyed.
  const std::wstring session_ = UniqueSession(L"ref");
};

TEST_F(ReferenceServer, WarmServerIsReusedByTheNextClient) {
  const DWORD first = ServerProcessId();
  // The two pids come from two separate clients. Had the second one started a server of its own,
  // its pid would differ while the first was still running.
  EXPECT_EQ(first, ServerProcessId());
}

struct CommandCase {
  const char* name;
  const wchar_t* command;
  int32_t reply;
};

class ReferenceServerCommands : public ReferenceServer, public testing::WithParamInterface<CommandCase> {};

TEST_P(ReferenceServerCommands, RepliesWithItsCode) {
  // The cast turns the signed reply into the form an exit code has: -26 becomes 4294967270.
  EXPECT_EQ(static_cast<DWORD>(GetParam().reply), Run(GetParam().command));
}

// The rows fix how a command is matched: no_op in lower case is accepted, while NO_OPS, which
// merely begins with a known word, counts as unknown.
INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceServerCommands,
    testing::Values(CommandCase{"NoOp", L"no_op", 0}, CommandCase{"ProductCommand", L"Execute", -26},
                    CommandCase{"ProductCommandWithValue", L"SET_DEFAULT_LANGUAGE:de", -26},
                    CommandCase{"UnknownWord", L"FROBNICATE", -23},
                    CommandCase{"KnownWordWithTail", L"NO_OPS", -23}, CommandCase{"EmptyWord", L"", -23}),
    [](const testing::TestParamInfo<CommandCase>& case_info) { return case_info.param.name; });

TEST_F(ReferenceServer, RequestWithoutCommandIsAFatalError) {
  EXPECT_EQ(static_cast<DWORD>(-2), RunClient(folder_, L"/SESSION_ID:" + session_, folder_.Path()));
}

TEST_F(ReferenceServer, ExitRepliesZeroAndEndsTheServer) {
  // The handle is opened before EXIT is sent. Afterwards the pid might belong to no process or to
  // another one, whereas an open handle still refers to this server and becomes signalled when it
  // ends.
  UniqueHandle server(OpenProcess(SYNCHRONIZE, FALSE, ServerProcessId()));
  ASSERT_TRUE(server);
  EXPECT_EQ(0u, Run(L"EXIT"));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server.Get(), kServerEndMs));
}

// A client that connects and sends nothing holds one instance only.
TEST_F(ReferenceServer, SilentClientHoldsUpNobody) {
  // The first command makes sure that a server runs and its pipe exists before the test opens that
  // pipe directly.
  ASSERT_EQ(0u, Run(L"NO_OP"));
  const std::wstring pipe = SessionPipeName(session_);
  UniqueHandle silent(CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
  ASSERT_TRUE(silent);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(0u, Run(L"NO_OP"));
  // The time includes starting the second client, so the limit leaves room for that but not for a
  // long wait behind the silent one.
  EXPECT_LT(GetTickCount64() - start, 3000u);
}

TEST_F(ReferenceServer, AnswersMessagesThatAreNoRequest) {
  ASSERT_EQ(0u, Run(L"NO_OP"));
  std::wstring reply;
  // No terminating zero anywhere in the 67062 bytes.
  ASSERT_TRUE(CallSessionPipe(session_, std::string(67062, 'A'), reply));
  EXPECT_EQ(L"-12", reply);
  // An odd number of bytes is no UTF-16 text.
  ASSERT_TRUE(CallSessionPipe(session_, std::string(3, '\0'), reply));
  EXPECT_EQ(L"-12", reply);
  // Longer than any request may be.
  ASSERT_TRUE(CallSessionPipe(session_, std::string(67062 + 2, '\0'), reply));
  // These 67064 bytes are even in number and full of zeros, so neither of the two earlier reasons
  // applies and the length alone must cause the refusal.
  EXPECT_EQ(L"-12", reply);
  // A short message holding a whole request is a request.
  ASSERT_TRUE(CallSessionPipe(session_, RequestMessage(L"\"/COMMAND:NO_OP\"").substr(0, 34), reply));
  // The text has 16 UTF-16 units, which is 32 bytes; the other 2 of the 34 bytes are its
  // terminating zero.
  EXPECT_EQ(L"0", reply);
}

TEST_F(ReferenceServer, SecondServerOfTheSessionEndsAtOnce) {
  ASSERT_EQ(0u, Run(L"NO_OP"));
  StartedProcess second =
      StartWithCommandLine(folder_.File(kServer), L"\"/SESSION_ID:" + session_ + L"\"", folder_.Path());
  EXPECT_EQ(kExitFailedToConnectToPipe, WaitForExit(second, kServerEndMs));
  // The loser's exit must leave the first server's pipe usable.
  EXPECT_EQ(0u, Run(L"NO_OP"));
}

struct RefusedCase {
  const char* name;
  const wchar_t* command_line;
};

class ReferenceServerRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(ReferenceServerRefuses, SessionValueThatNamesNoPipe) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kServer, kServer));
  // The server is started without a client, so the exit code read below is the server's own and
  // not one passed on by a client.
  StartedProcess server = StartWithCommandLine(folder.File(kServer), GetParam().command_line, folder.Path());
  EXPECT_EQ(kExitPipeNameEmpty, WaitForExit(server, kServerEndMs));
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceServerRefuses,
                         testing::Values(RefusedCase{"NoSession", L"\"/COMMAND:NO_OP\""},
                                         RefusedCase{"Empty", L"\"/SESSION_ID:\""},
                                         RefusedCase{"DotDot", L"\"/SESSION_ID:..\""},
                                         RefusedCase{"Backslash", L"\"/SESSION_ID:..\\C:\\x\""},
                                         RefusedCase{"Slash", L"\"/SESSION_ID:a/b\""}),
                         [](const testing::TestParamInfo<RefusedCase>& case_info) {
                           return case_info.param.name;
                         });

}  // namespace

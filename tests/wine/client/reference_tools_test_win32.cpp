// The reference logging library and the diagnostic tool vq_run: its runs of
// a program, the meaning of an exit code, and what it sees of a session.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "run_client_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kLogger[] = L"vqLogger.dll";
constexpr wchar_t kRun[] = L"vq_run.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
// As an unsigned exit code, 4294967296 - 10.
constexpr DWORD kExitFailedToStartApplication = 4294967286;  // -10

// The client fails with -10 in the tests that use these arguments because their folders hold no
// vqPipeServer.exe for it to start. Copying a server there would change the outcome.
std::wstring FailingClientArguments() {
  return L"/SESSION_ID:" + UniqueSession(L"tool") + L" /COMMAND:NO_OP";
}

TEST(ReferenceLogger, AppendsEachTextWithATimeStampBesideItself) {
  TempFolder folder;
  // The client runs with this second folder as its current directory, so a log placed by current
  // directory would end up here and be told apart from one placed beside the library.
  TempFolder elsewhere;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(kLogger, kLogger));
  ASSERT_EQ(kExitFailedToStartApplication, RunClient(folder, FailingClientArguments(), elsewhere.Path()));
  // The second run must add to the log of the first; a library that replaced the file would leave
  // a single entry.
  ASSERT_EQ(kExitFailedToStartApplication, RunClient(folder, FailingClientArguments(), elsewhere.Path()));

  const std::string log = ReadBytes(folder.File(L"vqLogger.log"));
  // The leading line feed requires the text to start on a line of its own, below the line with the
  // time stamp.
  const std::string rendering = "\nFailed to start application (-10).";
  const std::size_t first = log.find(rendering);
  ASSERT_NE(std::string::npos, first) << log;
  // Searching from one past the first match finds a second entry and not the same one again.
  EXPECT_NE(std::string::npos, log.find(rendering, first + 1)) << log;
  // Each entry begins with a time stamp such as 2024-05-01 12:34:56.789.
  ASSERT_GE(log.size(), 24u);
  // In the sample stamp, index 4 is the first hyphen, 13 the first colon and 19 the dot before the
  // milliseconds. The stamp is 23 characters long, so index 23 is the space after it, which is why
  // at least 24 characters are required above.
  EXPECT_EQ('-', log[4]);
  EXPECT_EQ(':', log[13]);
  EXPECT_EQ('.', log[19]);
  EXPECT_EQ(' ', log[23]);
  EXPECT_FALSE(FileExists(elsewhere.File(L"vqLogger.log")));
}

TEST(ExitCodeLauncher, PrintsTheWholeExitCodeAndItsMeaning) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  // Without its trailing backslash, which would escape the closing quote.
  const std::wstring directory = folder.Path().substr(0, folder.Path().size() - 1);
  std::string output;
  const DWORD code = RunCapturingOutput(
      BuildDirectory() + kRun,
      L"--explain --cwd \"" + directory + L"\" \"" + folder.File(kClient) + L"\" " + FailingClientArguments(),
      BuildDirectory(), 15000, output);
  // With --explain the tool's own exit code reports that the explanation worked; the client's
  // failure appears in the text only.
  EXPECT_EQ(0u, code);
  EXPECT_NE(std::string::npos, output.find("exit code: 4294967286 (-10)")) << output;
  EXPECT_NE(std::string::npos, output.find("meaning: Failed to start application (-10).")) << output;
}

TEST(ExitCodeLauncher, TerminatesAProgramThatOutlivesItsTimeOut) {
  // A client waits for its run guard without limit while this test holds it.
  const std::wstring session = UniqueSession(L"HELD");
  // The mutex is created already owned by this thread, under the plain session name. The base is
  // in capitals because the client upper-cases its session and mutex names are case-sensitive; a
  // lower-case base would hold a different mutex and the client would run on.
  UniqueHandle guard(CreateMutexW(nullptr, TRUE, session.c_str()));
  ASSERT_TRUE(guard);
  std::string output;
  const ULONGLONG start = GetTickCount64();
  // 124 is the tool's code for a program it had to end. Its limit of 300 ms lies far below the
  // 15000 ms allowed to the tool itself, so a tool that failed to act would be stopped by
  // RunCapturingOutput and give another code.
  EXPECT_EQ(124u, RunCapturingOutput(BuildDirectory() + kRun,
                                     L"--timeout-ms 300 vqPipeClient.exe /SESSION_ID:" + session,
                                     BuildDirectory(), 15000, output))
      << output;
  // Shows that the 300 ms took effect, with a wide margin for starting two processes on a slow
  // machine.
  EXPECT_LT(GetTickCount64() - start, 5000u);
  // A mutex can be released only by the thread that owns it, so this stays in the test body and
  // after the tool has ended.
  ReleaseMutex(guard.Get());
}

struct LauncherCase {
  const char* name;
  const wchar_t* arguments;
  DWORD exit_code;
};

class ExitCodeLauncherFails : public testing::TestWithParam<LauncherCase> {};

TEST_P(ExitCodeLauncherFails, SaysWhyByItsExitCode) {
  std::string output;
  // The codes keep two kinds of failure apart: 125 when the tool cannot use its arguments,
  // including a time-out of 0, and 127 when the named program is not found.
  EXPECT_EQ(GetParam().exit_code, RunCapturingOutput(BuildDirectory() + kRun, GetParam().arguments,
                                                     BuildDirectory(), 15000, output))
      << output;
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitCodeLauncherFails,
                         testing::Values(LauncherCase{"NoProgram", L"--explain", 125},
                                         LauncherCase{"BadTimeout", L"--timeout-ms 0 vq_run.exe", 125},
                                         LauncherCase{"NotFound", L"no_such_program_here.exe", 127}),
                         [](const testing::TestParamInfo<LauncherCase>& case_info) {
                           return case_info.param.name;
                         });

// Gives back the text and stores the exit code separately, so that a test can print the whole
// output when its check of the code fails.
std::string RunTool(const std::wstring& arguments, DWORD* exit_code) {
  std::string output;
  *exit_code = RunCapturingOutput(BuildDirectory() + kRun, arguments, BuildDirectory(), 15000, output);
  return output;
}

struct CodeCase {
  const char* name;
  const wchar_t* arguments;
  const char* meaning;  // a part of the line "meaning: ..."
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter. Without
// it the struct would be printed as raw bytes, which include pointer values that change between
// runs.
void PrintTo(const CodeCase& code_case, std::ostream* out) { *out << code_case.name; }

class DiagnosticCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(DiagnosticCodes, SaysWhatAnExitCodeMeans) {
  DWORD exit_code = 0;
  const std::string output = RunTool(GetParam().arguments, &exit_code);
  EXPECT_EQ(0u, exit_code) << output;
  // The expected words are searched from this position onward, so an earlier line of the output
  // that happens to contain them cannot satisfy the test.
  const std::size_t meaning = output.find("meaning: ");
  ASSERT_NE(std::string::npos, meaning) << output;
  EXPECT_NE(std::string::npos, output.find(GetParam().meaning, meaning)) << output;
}

// The same code is given in several spellings that must lead to one meaning: -7, 4294967289 and
// 0xFFFFFFF9 are the same 32 bits, and -1073740791 is 0xC0000409. The lowest number, -2147483648,
// is 0x80000000, yet it must be read as a clamped reply and not as an exception. With --terminator
// the meaning changes, so -1 is a normal end there and an unknown error elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiagnosticCodes,
    testing::Values(
        CodeCase{"Reply", L"--code 4242", "A reply of the server, no error"},
        CodeCase{"NoError", L"--code 0", "No error (0). A reply of the server."},
        CodeCase{"OwnFailureSigned", L"--code -7",
                 "Pipe name empty (-7). The client's own failure, or the same"},
        CodeCase{"OwnFailureUnsigned", L"--code 4294967289",
                 "Pipe name empty (-7). The client's own failure"},
        CodeCase{"OwnFailureHex", L"--code 0xFFFFFFF9", "Pipe name empty (-7)."},
        CodeCase{"ClientMinusOne", L"--code -1", "Unknown error (-1). The client's own failure"},
        CodeCase{"ServerError", L"--code -26",
                 "Function in module not found (-26). An error that the server"},
        CodeCase{"Uncaught", L"--code -10000", "U N C A U G H T   E X C E P T I O N (-10000). An error"},
        CodeCase{
            "LowestNumberIsAClampedReply", L"--code -2147483648",
            "Unknown error (-2147483648). A reply of the server of -2147483648 or below, which the client"
            " clamps"},
        CodeCase{"NoRow", L"--code -36", "Unknown error (-36). A negative reply of the server without a row"},
        CodeCase{
            "AccessViolation", L"--code 0xC0000005",
            "an exception code (0xC0000005, STATUS_ACCESS_VIOLATION: an invalid memory access): the process"
            " crashed or was ended by the system; not an error of the table"},
        CodeCase{"StackOverrunSigned", L"--code -1073740791", "(0xC0000409, STATUS_STACK_BUFFER_OVERRUN"},
        CodeCase{"UnnamedException", L"--code 0xC0001234",
                 "an exception code (0xC0001234): the process crashed"},
        CodeCase{"TerminatorNormal", L"--code -1 --terminator", "-1: vqKillPID's normal exit code"},
        CodeCase{"TerminatorCrash", L"--code 0xC00000FD --terminator", "STATUS_STACK_OVERFLOW"},
        CodeCase{"TerminatorOther", L"--code 0 --terminator", "not an exit code of vqKillPID"},
        // A run of the program itself: read as vqKillPID's because of its name.
        CodeCase{"RunOfTheTerminator", L"--explain vqKillPID.exe", "-1: vqKillPID's normal exit code"}),
    [](const testing::TestParamInfo<CodeCase>& code_info) { return std::string(code_info.param.name); });

TEST(DiagnosticTool, RefusesWhatIsNoExitCode) {
  // The numbers lie just outside what 32 bits can hold: 4294967296 is 2^32, one above the largest
  // unsigned value, and -2147483649 is one below the smallest signed value. The others have a
  // stray letter, a prefix without digits, or no value.
  for (const wchar_t* arguments :
       {L"--code 12x", L"--code 4294967296", L"--code -2147483649", L"--code 0x", L"--code"}) {
    DWORD exit_code = 0;
    const std::string output = RunTool(arguments, &exit_code);
    // The argument is wide text, which the narrow message stream cannot show as text, so it is
    // converted for printing first.
    EXPECT_EQ(125u, exit_code) << testing::PrintToString(std::wstring(arguments)) << output;
    EXPECT_NE(std::string::npos, output.find("usage: vq_run")) << output;
  }
}

// The console tools of the package: each prints its usage for --help, its
// version for --version, and for bad usage a usage line and one exit code of
// its own, without doing anything else.
struct ToolCase {
  const char* name;
  const wchar_t* program;
  const wchar_t* arguments;
  DWORD exit_code;
  const char* output_begins;  // the first line of the output begins so
};

// Keeps the pointers inside the row out of the test's printed parameter, as the overload for
// CodeCase does.
void PrintTo(const ToolCase& row, std::ostream* out) { *out << row.name; }

class ConsoleTools : public testing::TestWithParam<ToolCase> {};

TEST_P(ConsoleTools, AnswerHelpVersionAndBadUsage) {
  const ToolCase& tool = GetParam();
  std::string output;
  EXPECT_EQ(tool.exit_code, RunCapturingOutput(BuildDirectory() + tool.program, tool.arguments,
                                               BuildDirectory(), 15000, output))
      << output;
  // Position 0 means that the output starts with the expected text; finding it further down would
  // not be enough.
  EXPECT_EQ(0u, output.find(tool.output_begins)) << output;
  // Nothing was run: no program, no server, no check.
  EXPECT_EQ(std::string::npos, output.find("\nexit code: ")) << output;
  // The checker's word for work in progress must be absent, as the line that reports a finished
  // run is above.
  EXPECT_EQ(std::string::npos, output.find("checking")) << output;
}

// Adjacent literals are joined at compile time, so both macros must expand to string literals. The
// CR LF at the end makes the version line complete: extra words after the version number would
// fail the test.
constexpr char kRunVersion[] = "vq_run (" VQ_EXPECTED_PRODUCT ") " VQ_EXPECTED_VERSION "\r\n";
constexpr char kCheckerVersion[] = "vqServerCheck (" VQ_EXPECTED_PRODUCT ") " VQ_EXPECTED_VERSION "\r\n";

// The help row with a client name shows that -h placed before the program wins and the client is
// not started. Bad usage gives 125 from vq_run but 2 from the checker, so the two cannot share one
// constant.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleTools,
    testing::Values(
        ToolCase{"RunHelp", kRun, L"--help", 0, "usage: vq_run "},
        ToolCase{"RunHelpBeforeAProgram", kRun, L"--explain -h vqPipeClient.exe", 0, "usage: vq_run "},
        ToolCase{"RunVersion", kRun, L"--version", 0, kRunVersion},
        ToolCase{"RunUnknownOption", kRun, L"--wait vqPipeClient.exe", 125, "vq_run: unknown option"},
        ToolCase{"RunSessionWithoutValue", kRun, L"--session", 125, "vq_run: --session needs"},
        ToolCase{"CheckerHelp", L"vqServerCheck.exe", L"--help", 0, "usage: vqServerCheck.exe "},
        ToolCase{"CheckerVersion", L"vqServerCheck.exe", L"--version", 0, kCheckerVersion},
        ToolCase{"CheckerUnknownOption", L"vqServerCheck.exe", L"--fast", 2,
                 "vqServerCheck: unknown option --fast\r\nusage: vqServerCheck.exe "}),
    [](const testing::TestParamInfo<ToolCase>& row) { return std::string(row.param.name); });

// A session's pipe held by vq_pipe_holder in the given mode; false when it
// could not be started or the pipe did not appear within 5 s.
bool HoldPipe(const TempFolder& folder, const std::wstring& session, const std::wstring& mode,
              StartedProcess& holder) {
  if (!folder.CopyFromBuild(L"vq_pipe_holder.exe", L"vq_pipe_holder.exe")) return false;
  holder = StartProgram(folder.File(L"vq_pipe_holder.exe"), session + L" " + mode, folder.Path());
  const std::wstring pipe_name = SessionPipeName(session);
  for (int attempt = 0; attempt < 250; ++attempt) {
    if (WaitNamedPipeW(pipe_name.c_str(), 1)) return true;
    Sleep(20);
  }
  return false;
}

// A reply below the signed 32-bit range reaches the caller as its lowest
// number, which is no crash.
TEST(DiagnosticTool, ExplainsAClampedReplyAsAReply) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  const std::wstring session = UniqueSession(L"CLAMP");
  StartedProcess holder;
  // The reply lies far below -2147483648, the smallest number that 32 signed bits can hold.
  ASSERT_TRUE(HoldPipe(folder, session, L"serve -99999999999", holder));
  std::string output;
  EXPECT_EQ(0u, RunCapturingOutput(BuildDirectory() + kRun,
                                   L"--explain \"" + folder.File(kClient) + L"\" /SESSION_ID:" + session +
                                       L" /COMMAND:NO_OP",
                                   BuildDirectory(), 15000, output))
      << output;
  // The clamped value has the bit pattern 0x80000000, which reads as 2147483648 unsigned and
  // -2147483648 signed.
  EXPECT_NE(std::string::npos, output.find("exit code: 2147483648 (-2147483648)")) << output;
  EXPECT_NE(
      std::string::npos,
      output.find("meaning: Unknown error (-2147483648). A reply of the server of -2147483648 or below"))
      << output;
  // Exception codes also have the highest bit set, so a test of that bit alone would wrongly
  // report a crash here.
  EXPECT_EQ(std::string::npos, output.find("crashed")) << output;
  // The holder must end by itself with 0. Were it still running after 15 s, WaitForExit would end
  // it and return kDidNotEnd.
  EXPECT_EQ(0u, WaitForExit(holder, 15000));
}

TEST(DiagnosticTool, FindsTheServerOfASessionAndItsProcessId) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(kServer, kServer));
  const std::wstring session = UniqueSession(L"diag");
  // No server runs yet for this session; the client starts the one copied beside it, which then
  // stays for the tool to find.
  const DWORD pid = RunClient(folder, L"/SESSION_ID:" + session + L" /COMMAND:GET_PROCESS_ID", folder.Path());
  ASSERT_GT(pid, 0u);
  // The pid arrives through an exit code, so kNotStarted has to be ruled out before the value is
  // used as a process id.
  ASSERT_LT(pid, kNotStarted);

  DWORD exit_code = 0;
  // Given in lower case, as a caller may: the client upper-cases it.
  std::wstring lower = session;
  // Shifts the letters A to Z by 32 and leaves digits, and therefore the process id in the name,
  // as they are.
  for (wchar_t& unit : lower) unit = unit >= L'A' && unit <= L'Z' ? unit + (L'a' - L'A') : unit;
  const std::string output = RunTool(L"--session " + lower, &exit_code);
  EXPECT_EQ(0u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("server: process id " + std::to_string(pid) + "\r\n")) << output;
  const std::string running = "server process: running ";
  const std::size_t process = output.find(running);
  ASSERT_NE(std::string::npos, process) << output;
  const std::size_t image = process + running.size();
  // The path runs up to the CR of its line. If there were none, npos minus image would still
  // exceed what is left, and substr would take the rest of the output.
  const std::string image_path = output.substr(image, output.find('\r', image) - image);
  // Both paths are normalised because the system may report the image with other letter case or
  // slashes than the test used. Widening byte by byte is right for ASCII characters.
  EXPECT_EQ(NormalisedPath(folder.File(kServer)),
            NormalisedPath(std::wstring(image_path.begin(), image_path.end())))
      << output;
  EXPECT_NE(std::string::npos, output.find("pipe type: message")) << output;
  // The client has ended by now and given up its guard, while the server goes on without one.
  EXPECT_NE(std::string::npos, output.find("run guard: none")) << output;
  // The server still answers after the tool hung up on it.
  EXPECT_EQ(pid, RunClient(folder, L"/SESSION_ID:" + session + L" /COMMAND:GET_PROCESS_ID", folder.Path()));
}

TEST(DiagnosticTool, SaysWhenNoServerServesASessionAndWhenItsRunGuardIsHeld) {
  const std::wstring session = UniqueSession(L"NOBODY");
  // This test holds the guard itself and starts no server, so the tool has to report the two facts
  // independently of each other.
  UniqueHandle guard(CreateMutexW(nullptr, TRUE, session.c_str()));
  ASSERT_TRUE(guard);
  DWORD exit_code = 0;
  const std::string output = RunTool(L"--session " + session, &exit_code);
  // A session without a server gives 1, distinct from the 3 of a server that is not as expected
  // and the 125 of bad usage.
  EXPECT_EQ(1u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("server: none")) << output;
  EXPECT_NE(std::string::npos, output.find("run guard: held")) << output;
  ReleaseMutex(guard.Get());
}

// The process id that the pipe gives is that of the process that created
// it, which may have handed the pipe on and ended: the tool says so rather
// than offer that id for ending.
TEST(DiagnosticTool, SaysWhenThePipesCreatorNoLongerRuns) {
  TempFolder folder;
  const std::wstring session = UniqueSession(L"HANDED");
  StartedProcess creator;
  ASSERT_TRUE(HoldPipe(folder, session, L"hand-over", creator));
  // The tool may run only after the creator has ended; before that its process id would still name
  // a live process and the test would prove nothing.
  ASSERT_EQ(0u, WaitForExit(creator, 15000));
  DWORD exit_code = 0;
  const std::string output = RunTool(L"--session " + session, &exit_code);
  EXPECT_EQ(3u, exit_code) << output;
  // The creator's process handle is still open in this test, which keeps the system from giving
  // its id to a new process while the tool looks it up.
  const std::string pid = std::to_string(creator.info.process_id);
  EXPECT_NE(std::string::npos, output.find("server: process id " + pid + "\r\n")) << output;
  EXPECT_NE(std::string::npos,
            output.find("server process: ended: process " + pid + ", which created the pipe"))
      << output;
  EXPECT_NE(std::string::npos, output.find("do not end a process by this id")) << output;
}

TEST(DiagnosticTool, SaysWhenAnotherProgramThanVqPipeServerServesThePipe) {
  TempFolder folder;
  const std::wstring session = UniqueSession(L"OTHER");
  StartedProcess holder;
  // The holder creates the pipe and serves it itself, so the process id leads to a live process
  // and only its program name is wrong.
  ASSERT_TRUE(HoldPipe(folder, session, L"serve 0", holder));
  DWORD exit_code = 0;
  const std::string output = RunTool(L"--session " + session, &exit_code);
  EXPECT_EQ(3u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("server: process id " + std::to_string(holder.info.process_id)))
      << output;
  EXPECT_NE(std::string::npos, output.find("vq_pipe_holder.exe, which is not a vqPipeServer.exe")) << output;
  // The tool's visit must be enough for the holder to finish normally, without being ended by
  // force.
  EXPECT_EQ(0u, WaitForExit(holder, 15000));
}

TEST(DiagnosticTool, RefusesASessionValueThatTheClientRefuses) {
  DWORD exit_code = 0;
  // The value is refused with the usage code 125, while the text still names -7, the code that the
  // client gives for such a session.
  const std::string output = RunTool(L"--session ..", &exit_code);
  EXPECT_EQ(125u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("-7")) << output;
}

}  // namespace

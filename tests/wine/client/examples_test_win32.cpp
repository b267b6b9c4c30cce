// The callers of examples/, run as an integrator would run them against the
// reference server: the batch files under cmd and the C++ caller built from
// the guide's function. Each must tell a reply, one of the client's own
// failures and an error that the server replied apart.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr wchar_t kCallClientBatch[] = L"client-call.bat";
constexpr wchar_t kCallClientProgram[] = L"call_client.exe";
constexpr DWORD kCallerTimeoutMs = 30000;

enum class Caller { kBatch, kCpp };

struct CallerCase {
  const char* name;
  Caller caller;
  const wchar_t* session;  // null: a session of the test's own
  const wchar_t* command;
  const char* output;  // the line the caller prints, up to the number where it varies
  DWORD exit_code;     // the caller's own
};

void PrintTo(const CallerCase& test_case, std::ostream* out) { *out << test_case.name; }

std::wstring CommandInterpreter() {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  return std::wstring(directory, length) + L"\\cmd.exe";
}

// The output without the CRs of cmd's and the console's line ends.
std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  for (const char unit : text) {
    if (unit != '\r') out.push_back(unit);
  }
  return out;
}

class Callers : public testing::TestWithParam<CallerCase> {
 protected:
  void SetUp() override {
    for (const wchar_t* file : {kClient, kServer, kCallClientBatch, kCallClientProgram}) {
      ASSERT_TRUE(folder_.CopyFromBuild(file, file)) << testing::PrintToString(std::wstring(file));
    }
  }

  // Runs the caller with the client, the session and the command; its output
  // and its own exit code.
  std::string Run(Caller caller, const std::wstring& session, const std::wstring& command, DWORD* exit_code) {
    std::string output;
    const std::wstring client = L"\"" + folder_.File(kClient) + L"\"";
    if (caller == Caller::kBatch) {
      // /d: no AutoRun command of the machine's or the user's (the
      // Command Processor key's AutoRun value) runs first and adds output.
      *exit_code = RunCapturingOutput(
          CommandInterpreter(),
          L"/d /c " + std::wstring(kCallClientBatch) + L" " + client + L" " + session + L" " + command,
          folder_.Path(), kCallerTimeoutMs, output);
    } else {
      *exit_code = RunCapturingOutput(folder_.File(kCallClientProgram),
                                      client + L" /SESSION_ID:" + session + L" /COMMAND:" + command,
                                      folder_.Path(), kCallerTimeoutMs, output);
    }
    return WithoutCarriageReturns(output);
  }

  std::wstring Session(const wchar_t* session) const { return session != nullptr ? session : session_; }

  TempFolder folder_;
  const std::wstring session_ = UniqueSession(L"CALLER");
};

TEST_P(Callers, TellTheOutcomesApart) {
  const CallerCase& test_case = GetParam();
  DWORD exit_code = 0;
  const std::string output = Run(test_case.caller, Session(test_case.session), test_case.command, &exit_code);
  EXPECT_EQ(0u, output.find(test_case.output)) << output;
  EXPECT_EQ(test_case.exit_code, exit_code) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Callers,
    testing::Values(
        CallerCase{"BatchReplyZero", Caller::kBatch, nullptr, L"NO_OP", "reply 0\n", 0},
        // A process id: "if errorlevel 1" would call it a failure; the batch file does not.
        CallerCase{"BatchReplyProcessId", Caller::kBatch, nullptr, L"GET_PROCESS_ID", "reply ", 0},
        CallerCase{"BatchClientFailure", Caller::kBatch, L"..", L"NO_OP", "client failure -7\n", 1},
        CallerCase{"BatchServerError", Caller::kBatch, nullptr, L"NO_SUCH_WORD", "server error -23\n", 1},
        CallerCase{"CppReplyZero", Caller::kCpp, nullptr, L"NO_OP", "reply 0\n", 0},
        CallerCase{"CppReplyProcessId", Caller::kCpp, nullptr, L"GET_PROCESS_ID", "reply ", 0},
        CallerCase{"CppClientFailure", Caller::kCpp, L"..", L"NO_OP", "client failure -7\n", 1},
        CallerCase{"CppServerError", Caller::kCpp, nullptr, L"NO_SUCH_WORD", "server error -23\n", 1}),
    [](const testing::TestParamInfo<CallerCase>& caller_info) {
      return std::string(caller_info.param.name);
    });

// The C++ caller's process id is that of the server the client started.
TEST_F(Callers, CppCallerReadsTheWholeProcessId) {
  DWORD exit_code = 0;
  const std::string output = Run(Caller::kCpp, session_, L"GET_PROCESS_ID", &exit_code);
  ASSERT_EQ(0u, output.find("reply ")) << output;
  const DWORD pid = std::stoul(output.substr(6));
  UniqueHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  ASSERT_TRUE(server) << output;
  wchar_t image[MAX_PATH];
  DWORD length = MAX_PATH;
  ASSERT_TRUE(QueryFullProcessImageNameW(server.Get(), 0, image, &length));
  EXPECT_EQ(NormalisedPath(folder_.File(kServer)), NormalisedPath(std::wstring(image, length)));
}

}  // namespace

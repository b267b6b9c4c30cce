// The reference logging library and the exit-code launcher vq_run.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "wine_test_support_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kLogger[] = L"vqLogger.dll";
constexpr wchar_t kRun[] = L"vq_run.exe";
constexpr DWORD kExitFailedToStartApplication = 4294967286;  // -10

std::wstring FailingClientArguments() {
  return L"/SESSION_ID:" + UniqueSession(L"tool") + L" /COMMAND:NO_OP";
}

TEST(ReferenceLogger, AppendsEachTextWithATimeStampBesideItself) {
  TempFolder folder;
  TempFolder elsewhere;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(kLogger, kLogger));
  ASSERT_EQ(kExitFailedToStartApplication, RunClient(folder, FailingClientArguments(), elsewhere.Path()));
  ASSERT_EQ(kExitFailedToStartApplication, RunClient(folder, FailingClientArguments(), elsewhere.Path()));

  const std::string log = ReadBytes(folder.File(L"vqLogger.log"));
  const std::string rendering = "\nFailed to start application (-10).";
  const std::size_t first = log.find(rendering);
  ASSERT_NE(std::string::npos, first) << log;
  EXPECT_NE(std::string::npos, log.find(rendering, first + 1)) << log;
  // Each entry begins with a time stamp such as 2024-05-01 12:34:56.789.
  ASSERT_GE(log.size(), 24u);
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
  EXPECT_EQ(0u, code);
  EXPECT_NE(std::string::npos, output.find("exit code: 4294967286 (-10)")) << output;
  EXPECT_NE(std::string::npos, output.find("meaning: Failed to start application (-10).")) << output;
}

TEST(ExitCodeLauncher, TerminatesAProgramThatOutlivesItsTimeOut) {
  // A client waits for its run guard without limit while this test holds it.
  const std::wstring session = UniqueSession(L"HELD");
  UniqueHandle guard(CreateMutexW(nullptr, TRUE, session.c_str()));
  ASSERT_TRUE(guard);
  std::string output;
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(124u, RunCapturingOutput(BuildDirectory() + kRun,
                                     L"--timeout-ms 300 vqPipeClient.exe /SESSION_ID:" + session,
                                     BuildDirectory(), 15000, output))
      << output;
  EXPECT_LT(GetTickCount64() - start, 5000u);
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

}  // namespace

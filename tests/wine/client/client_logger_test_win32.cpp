// The real vqPipeClient.exe and the logging library: loaded only from the
// client's own directory, handed the diagnostic line of a failed run, and
// never called by a run that succeeds.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fake_records.h"
#include "logged_texts_win32.h"
#include "run_client_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr wchar_t kLogger[] = L"vqLogger.dll";
constexpr DWORD kExitFailedToStartApplication = 4294967286;  // -10

struct LoggerCase {
  const char* name;
  const wchar_t* library;
};

class ClientLoggerBeside : public testing::TestWithParam<LoggerCase> {};

// Whatever the library answers, the failed run's diagnostic line reaches it
// once and the exit code stays the run's.
TEST_P(ClientLoggerBeside, ReceivesTheDiagnosticLineOfAFailedRun) {
  TempFolder folder;
  TempFolder elsewhere;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(GetParam().library, kLogger));

  EXPECT_EQ(
      kExitFailedToStartApplication,
      RunClient(folder, L"/SESSION_ID:" + UniqueSession(L"log") + L" /COMMAND:NO_OP", elsewhere.Path()));
  EXPECT_EQ(1u, ReadLines(folder.File(kLoggerLoadsFile)).size());
  const std::vector<std::wstring> texts = LoggedTexts(folder.File(kLoggerTextsFile));
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::wstring::npos, texts[0].find(L"\nFailed to start application (-10).")) << texts[0].c_str();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ClientLoggerBeside,
    testing::Values(LoggerCase{"Accepting", L"vq_fake_logger_accepts.dll"},
                    LoggerCase{"AnsweringZero", L"vq_fake_logger_answers_0.dll"},
                    LoggerCase{"AnsweringMinusOne", L"vq_fake_logger_answers_minus_1.dll"},
                    // Leaves its argument on the stack: the run still ends with
                    // its own result, the one it has without any library.
                    LoggerCase{"CdeclExport", L"vq_fake_logger_cdecl.dll"}),
    [](const testing::TestParamInfo<LoggerCase>& case_info) { return case_info.param.name; });

TEST(ClientLogger, OnlyInTheCurrentDirectoryIsNeverLoaded) {
  TempFolder folder;
  TempFolder current;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(current.CopyFromBuild(L"vq_fake_logger_accepts.dll", kLogger));

  EXPECT_EQ(
      kExitFailedToStartApplication,
      RunClient(folder, L"/SESSION_ID:" + UniqueSession(L"cwdlog") + L" /COMMAND:NO_OP", current.Path()));
  EXPECT_FALSE(FileExists(current.File(kLoggerLoadsFile)));
  EXPECT_FALSE(FileExists(current.File(kLoggerTextsFile)));
}

// The library's export runs in the client's process: an exception that it
// leaves unhandled ends the client with that exception's code, not with the
// run's own result (-10 here). The client does not try to survive it.
TEST(ClientLogger, AnExceptionOfTheExportEndsTheClientWithItsCode) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_logger_raises.dll", kLogger));
  EXPECT_EQ(0xE0000001u,
            RunClient(folder, L"/SESSION_ID:" + UniqueSession(L"raise") + L" /COMMAND:NO_OP", folder.Path()));
  // The library had the text before it raised the exception.
  EXPECT_FALSE(ReadBytes(folder.File(kLoggerTextsFile)).empty());
}

TEST(ClientLogger, SuccessfulRunLogsNothing) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_logger_accepts.dll", kLogger));

  EXPECT_EQ(static_cast<DWORD>(kFakeServerReply),
            RunClient(folder, L"/SESSION_ID:" + UniqueSession(L"quiet") + L" /COMMAND:NO_OP", folder.Path()));
  EXPECT_EQ(1u, ReadLines(folder.File(kLoggerLoadsFile)).size());
  EXPECT_FALSE(FileExists(folder.File(kLoggerTextsFile)));
}

}  // namespace

// A logging library beside the real vqPipeClient.exe that cannot take the
// client's line (its export is missing) or refuses it (answers 0 or -1)
// leaves every exit code as it is without a library. Each run is made first
// without one, then beside each library; what the library was handed is
// checked and the codes are printed.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fake_records.h"
#include "logged_texts_win32.h"
#include "run_client_win32.h"
#include "stress_records.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr wchar_t kLogger[] = L"vqLogger.dll";

struct LoggerCase {
  const char* name;
  const wchar_t* library;
  bool callable;  // exports the function the client looks up
};

const LoggerCase kLoggers[] = {
    // Built without undecorated names: only Logger_LogMessage_utf16@4 is exported.
    {"DecoratedExportOnly", L"vq_stress_logger_decorated.dll", false},
    {"NoExport", L"vq_stress_logger_without_export.dll", false},
    {"AnsweringZero", L"vq_fake_logger_answers_0.dll", true},
    {"AnsweringMinusOne", L"vq_fake_logger_answers_minus_1.dll", true},
};

struct RunCase {
  const char* name;
  const wchar_t* command;
  bool server;  // a fault server serves the session
  DWORD exit_code;
  bool failed;  // a failed run hands its line to the library
  bool callable_loggers;
};

void PrintTo(const RunCase& row, std::ostream* os) { *os << row.name; }

class LoggerBesideTheClient : public testing::TestWithParam<RunCase> {};

TEST_P(LoggerBesideTheClient, LeavesTheExitCodeAsWithoutOne) {
  const RunCase& run = GetParam();
  const std::string name = run.name;
  const std::wstring session_option =
      L"/SESSION_ID:" + UniqueSession(L"log" + std::wstring(name.begin(), name.end()));
  const std::wstring arguments = session_option + L" /COMMAND:" + run.command;
  // The session's server lives in a folder of its own; the clients of the
  // other folders find its pipe and never start one.
  TempFolder server_folder;
  if (run.server) {
    ASSERT_TRUE(server_folder.CopyFromBuild(kClient, kClient));
    ASSERT_TRUE(server_folder.CopyFromBuild(L"vq_stress_fault_server.exe", kServer));
    ASSERT_EQ(static_cast<DWORD>(kFaultServedReply),
              RunClient(server_folder, session_option + L" /COMMAND:NO_OP", server_folder.Path()));
  }

  TempFolder plain;
  ASSERT_TRUE(plain.CopyFromBuild(kClient, kClient));
  const DWORD without = RunClient(plain, arguments, plain.Path());
  std::printf("%s without a library: %s\n", run.name, DescribeExitCode(without).c_str());
  EXPECT_EQ(run.exit_code, without);

  for (const LoggerCase& logger : kLoggers) {
    if (logger.callable && !run.callable_loggers) continue;
    SCOPED_TRACE(logger.name);
    TempFolder folder;
    ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
    ASSERT_TRUE(folder.CopyFromBuild(logger.library, kLogger));
    const DWORD code = RunClient(folder, arguments, folder.Path());
    const std::vector<std::wstring> texts = LoggedTexts(folder.File(kLoggerTextsFile));
    std::printf("%s beside %s: %s, %zu texts handed over\n", run.name, logger.name,
                DescribeExitCode(code).c_str(), texts.size());
    EXPECT_EQ(without, code);
    // The library was there to be used: loaded once, called only when it
    // can be and the run failed.
    EXPECT_EQ(1u, ReadLines(folder.File(kLoggerLoadsFile)).size());
    EXPECT_EQ(logger.callable && run.failed ? 1u : 0u, texts.size());
  }
}

// The libraries that answer 0 or -1 beside a client that finds no server are
// tried in client_logger_test_win32.cpp; here only those without the export.
INSTANTIATE_TEST_SUITE_P(
    Runs, LoggerBesideTheClient,
    testing::Values(RunCase{"Served", L"NO_OP", true, static_cast<DWORD>(kFaultServedReply), false, true},
                    RunCase{"NegativeReply", kFaultCommandNegative, true,
                            static_cast<DWORD>(kFaultNegativeReply), true, true},
                    RunCase{"FirstCallFails", kFaultCommandHangUp, true, 4294967295, true, true},
                    RunCase{"ServerMissing", L"NO_OP", false, 4294967286, true, false}),
    [](const testing::TestParamInfo<RunCase>& case_info) { return case_info.param.name; });

}  // namespace

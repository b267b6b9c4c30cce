// The real vqPipeClient.exe against a pipe that another account created
// before any server: the run ends with -1, the pipe gets no request, no
// server is started, and the log names the owner.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "fake_records.h"
#include "logged_texts_win32.h"
#include "run_client_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/squatted_pipe_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr wchar_t kLogger[] = L"vqLogger.dll";
constexpr DWORD kExitUnclassified = 4294967295;  // -1

TEST(PipeOwner, AnotherAccountsPipeGetsNoRequestAndNoServerIsStarted) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_logger_accepts.dll", kLogger));
  const std::wstring session = UniqueSession(L"SQUAT");
  std::vector<unsigned char> other = WellKnownSid(WinLocalServiceSid);
  ASSERT_FALSE(other.empty());
  SquattedPipe squatted(SessionPipeName(session), other.data());
  if (!squatted.Created()) {
    GTEST_SKIP() << "this system does not let a process create a pipe owned by another account (error "
                 << squatted.Error() << ")";
  }

  bool request_came = true;
  std::thread squatter([&] { request_came = squatted.RequestCame(); });
  const DWORD exit_code = RunClient(folder, L"/SESSION_ID:" + session + L" /COMMAND:NO_OP", folder.Path());
  squatter.join();

  EXPECT_EQ(kExitUnclassified, exit_code);
  EXPECT_FALSE(request_came) << "the squatter received the request";
  EXPECT_FALSE(FileExists(folder.File(kServerStartsFile))) << "a server was started";
  const std::vector<std::wstring> texts = LoggedTexts(folder.File(kLoggerTextsFile));
  ASSERT_EQ(1u, texts.size());
  EXPECT_NE(std::wstring::npos,
            texts[0].find(L"The request was not sent: the pipe's owner is NT AUTHORITY\\"))
      << texts[0].c_str();
}

}  // namespace

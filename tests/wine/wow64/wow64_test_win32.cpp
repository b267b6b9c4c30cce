// The 32-bit programs on a 64-bit Windows, where they run under WoW64 as
// most users' do: the client installed under "Program Files (x86)" with a
// 64-bit server beside it, a 64-bit vqLogger.dll beside the client,
// vqKillPID watching a 64-bit process, vq_run on a session whose server is
// 64-bit, and vqServerCheck on a 64-bit server. The 64-bit reference
// server and logging library are built for x86_64 by this build and lie
// beside this program as vqPipeServer_x64.exe and vqLogger_x64.dll. On a
// 32-bit Windows there is no WoW64, and every test skips.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/win32/unique_handle.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/printable_text_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr wchar_t kLogger[] = L"vqLogger.dll";
constexpr wchar_t kServer64[] = L"vqPipeServer_x64.exe";
constexpr wchar_t kLogger64[] = L"vqLogger_x64.dll";
constexpr DWORD kRunMs = 15000;
constexpr DWORD kTerminatedExitCode = 0xFFFFFFFF;
constexpr DWORD kTerminatorExitCode = 0xFFFFFFFF;

bool UnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// "x86 (WoW64)" for a 32-bit process on 64-bit Windows, "x64" for a
// 64-bit one, "unknown (error N)" when it cannot be asked.
std::string ProcessArchitecture(DWORD process_id) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  BOOL wow64 = FALSE;
  if (!process || !IsWow64Process(process.Get(), &wow64)) {
    return "unknown (error " + std::to_string(GetLastError()) + ")";
  }
  return wow64 ? "x86 (WoW64)" : "x64";
}

std::wstring ProcessImage(DWORD process_id) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  wchar_t image[MAX_PATH + 1] = {};
  DWORD length = MAX_PATH;
  if (!process || !QueryFullProcessImageNameW(process.Get(), 0, image, &length)) return std::wstring();
  return std::wstring(image, length);
}

// The client's installation as a user's machine has it: a folder of its own
// under the 32-bit programs' folder (ProgramFiles, which WoW64 gives a
// 32-bit process as "Program Files (x86)"), with the 32-bit client and the
// 64-bit server beside it. A user without administrator rights may not
// write there: then the same names under the temp folder. Removed, with
// every process started from it, at the end.
class Installation {
 public:
  Installation() = default;
  // Makes the folder and copies the client and the server in; false when
  // either cannot be done.
  bool Make() {
    const std::wstring product = L"vqPipeTools WoW64 " + std::to_wstring(GetCurrentProcessId());
    wchar_t program_files[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramFiles", program_files, MAX_PATH);
    if (length > 0 && length <= MAX_PATH) {
      root_ = std::wstring(program_files, length) + L"\\" + product + L"\\";
      if (!MakeFolder(root_)) root_.clear();
      folder_ = root_;
    }
    if (root_.empty()) {
      wchar_t temp[MAX_PATH + 1] = {};
      const DWORD temp_length = GetTempPathW(MAX_PATH, temp);
      if (temp_length == 0 || temp_length > MAX_PATH) return false;
      root_ = std::wstring(temp, temp_length) + product + L"\\";
      if (!MakeFolder(root_) || !CreateFolders(root_, L"Program Files (x86)\\vqPipeTools")) return false;
      folder_ = root_ + L"Program Files (x86)\\vqPipeTools\\";
    }
    testing::Test::RecordProperty("installation", Printable(folder_));
    return CopyFromBuild(kClient, folder_ + kClient) && CopyFromBuild(kServer64, folder_ + kServer);
  }
  ~Installation() {
    if (root_.empty()) return;
    EndProcessesIn(root_, 0);
    RemoveFolder(root_);
  }
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // With a trailing backslash; empty when it could not be made.
  const std::wstring& Folder() const { return folder_; }
  std::wstring File(const std::wstring& name) const { return folder_ + name; }

  // The client's whole exit code for /SESSION_ID:session /COMMAND:command.
  DWORD RunClient(const std::wstring& session, const std::wstring& command) const {
    StartedProcess client =
        StartProgram(File(kClient), L"/SESSION_ID:" + session + L" /COMMAND:" + command, folder_);
    return WaitForExit(client, kRunMs);
  }

 private:
  std::wstring root_;
  std::wstring folder_;
};

class Wow64 : public testing::Test {
 protected:
  void SetUp() override {
    if (!UnderWow64()) GTEST_SKIP() << "not under WoW64: this is a 32-bit Windows";
    ASSERT_TRUE(installation_.Make()) << "the installation under ProgramFiles could not be made";
  }

  // Starts a session's 64-bit server through the client; its process id.
  DWORD StartServer(const std::wstring& session) const {
    const DWORD pid = installation_.RunClient(session, L"GET_PROCESS_ID");
    EXPECT_GT(pid, 0u);
    EXPECT_LT(pid, kNotStarted);
    return pid;
  }

  Installation installation_;
};

TEST_F(Wow64, TheClientUnderProgramFilesX86IsServedByThe64BitServerBesideIt) {
  EXPECT_NE(std::wstring::npos, installation_.Folder().find(L" (x86)\\"))
      << "ProgramFiles of a 32-bit process: " << Printable(installation_.Folder());
  const std::wstring session = UniqueSession(L"WOW64");
  const DWORD pid = StartServer(session);
  EXPECT_EQ("x64", ProcessArchitecture(pid));
  EXPECT_EQ(NormalisedPath(installation_.File(kServer)), NormalisedPath(ProcessImage(pid)));
  EXPECT_EQ(0u, installation_.RunClient(session, L"NO_OP"));
  EXPECT_EQ(pid, installation_.RunClient(session, L"GET_PROCESS_ID"));

  UniqueHandle server(OpenProcess(SYNCHRONIZE, FALSE, pid));
  ASSERT_TRUE(server);
  EXPECT_EQ(0u, installation_.RunClient(session, L"EXIT"));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server.Get(), kRunMs))
      << "the 64-bit server did not end after EXIT";
}

// A 64-bit DLL cannot be loaded into the 32-bit client: logging is off for
// the run, silently, and the client works as it does without the library.
TEST_F(Wow64, A64BitLoggerBesideTheClientTurnsLoggingOffAndNothingElse) {
  ASSERT_TRUE(CopyFromBuild(kLogger64, installation_.File(kLogger)));
  const std::wstring session = UniqueSession(L"LOG64");
  const DWORD pid = StartServer(session);
  EXPECT_EQ(0u, installation_.RunClient(session, L"NO_OP"));
  EXPECT_EQ(pid, installation_.RunClient(session, L"GET_PROCESS_ID"));
  EXPECT_EQ(0u, installation_.RunClient(session, L"EXIT"));
  EXPECT_FALSE(FileExists(installation_.File(L"vqLogger.log"))) << "a 64-bit vqLogger.dll wrote into its log";
}

TEST_F(Wow64, VqKillPidWatchesAndEndsA64BitProcess) {
  const std::wstring session = UniqueSession(L"KILL64");
  const DWORD pid = StartServer(session);
  ASSERT_EQ("x64", ProcessArchitecture(pid));
  UniqueHandle server(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  ASSERT_TRUE(server);

  // Watching (the default time-out of 30 minutes), it stays while the server runs.
  StartedProcess watcher =
      StartProgram(BuildDirectory() + L"vqKillPID.exe", L"/KILL_PID:" + std::to_wstring(pid), std::wstring());
  ASSERT_TRUE(watcher) << "error " << watcher.start_error;
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(watcher.info.process.Get(), 1000))
      << "it gave up on a 64-bit process";

  // Ending it at once.
  StartedProcess terminator =
      StartProgram(BuildDirectory() + L"vqKillPID.exe",
                   L"/KILL_PID:" + std::to_wstring(pid) + L" /KILL_PID_TIMEOUT:-5", std::wstring());
  ASSERT_TRUE(terminator) << "error " << terminator.start_error;
  EXPECT_EQ(kTerminatorExitCode, WaitForExit(terminator, kRunMs));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server.Get(), kRunMs)) << "the 64-bit process was not ended";
  DWORD exit_code = 0;
  EXPECT_TRUE(GetExitCodeProcess(server.Get(), &exit_code));
  EXPECT_EQ(kTerminatedExitCode, exit_code);
  // The watcher sees the end of the process it watched.
  EXPECT_EQ(kTerminatorExitCode, WaitForExit(watcher, 5000));
}

TEST_F(Wow64, VqRunExplainsASessionWhoseServerIs64Bit) {
  const std::wstring session = UniqueSession(L"RUN64");
  const DWORD pid = StartServer(session);
  std::string output;
  const DWORD exit_code = RunCapturingOutput(BuildDirectory() + L"vq_run.exe", L"--session " + session,
                                             BuildDirectory(), kRunMs, output);
  EXPECT_EQ(0u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("server: process id " + std::to_string(pid) + "\r\n")) << output;
  const std::string running = "server process: running ";
  const std::size_t found = output.find(running);
  ASSERT_NE(std::string::npos, found) << output;
  const std::size_t image = found + running.size();
  const std::string image_path = output.substr(image, output.find('\r', image) - image);
  EXPECT_EQ(NormalisedPath(installation_.File(kServer)),
            NormalisedPath(std::wstring(image_path.begin(), image_path.end())))
      << output;
  EXPECT_NE(std::string::npos, output.find("pipe type: message")) << output;
  EXPECT_EQ(0u, installation_.RunClient(session, L"EXIT"));
}

// The 32-bit checker reads the architecture from the server's own image.
TEST_F(Wow64, VqServerCheckPassesThe64BitServerAndSaysItIs64Bit) {
  ASSERT_TRUE(CopyFromBuild(L"vqServerCheck.exe", installation_.File(L"vqServerCheck.exe")));
  std::string output;
  const DWORD exit_code = RunCapturingOutput(installation_.File(L"vqServerCheck.exe"), L"",
                                             installation_.Folder(), 120000, output);
  EXPECT_EQ(0u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("x64 (64-bit)")) << output;
}

}  // namespace

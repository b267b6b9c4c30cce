// The deployment cases of the integrator's pages that Wine can show: a server
// that accepts a request and never replies (bounding the client with
// vqKillPID, finding the server with vq_run and ending it), a server that
// dies with the caller's job object, the options that reach the server only
// at its start, and an upgrade while a server runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fake_records.h"
#include "run_client_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr wchar_t kTerminator[] = L"vqKillPID.exe";
constexpr wchar_t kRun[] = L"vq_run.exe";
constexpr DWORD kTerminated = 0xFFFFFFFF;    // what vqKillPID gives the process it ends
constexpr DWORD kUnclassified = 4294967295;  // -1
constexpr DWORD kBoundMs = 15000;

std::wstring Arguments(const std::wstring& session, const std::wstring& command) {
  return L"/SESSION_ID:" + session + L" /COMMAND:" + command;
}

// vqKillPID with a negative time-out: the process is terminated at once.
DWORD EndAtOnce(const TempFolder& folder, DWORD pid) {
  StartedProcess terminator =
      StartProgram(folder.File(kTerminator), L"/KILL_PID:" + std::to_wstring(pid) + L" /KILL_PID_TIMEOUT:-5",
                   folder.Path());
  return WaitForExit(terminator, kBoundMs);
}

std::string Session(const TempFolder& folder, const std::wstring& session, DWORD* exit_code) {
  std::string output;
  *exit_code =
      RunCapturingOutput(folder.File(kRun), L"--session " + session, folder.Path(), kBoundMs, output);
  return output;
}

bool StillRunningAfter(StartedProcess& process, DWORD ms) {
  return WaitForSingleObject(process.info.process.Get(), ms) == WAIT_TIMEOUT;
}

TEST(HungServer, ClientIsBoundByTheTerminatorAndTheServerFoundAndEnded) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_hung.exe", kServer));
  ASSERT_TRUE(folder.CopyFromBuild(kTerminator, kTerminator));
  ASSERT_TRUE(folder.CopyFromBuild(kRun, kRun));
  const std::wstring session = UniqueSession(L"HUNG");

  // The first client starts the server, which takes its request and never replies.
  StartedProcess first = StartProgram(folder.File(kClient), Arguments(session, L"NO_OP"), folder.Path());
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitForFile(folder.File(kServerRequestFile), kBoundMs));
  // Every later client of the session waits behind it, at the run guard.
  StartedProcess second = StartProgram(folder.File(kClient), Arguments(session, L"NO_OP"), folder.Path());
  ASSERT_TRUE(second);
  EXPECT_TRUE(StillRunningAfter(first, 500));
  EXPECT_TRUE(StillRunningAfter(second, 0));

  DWORD exit_code = 0;
  std::string output = Session(folder, session, &exit_code);
  EXPECT_EQ(0u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("run guard: held")) << output;
  const std::vector<std::string> starts = ReadLines(folder.File(kServerStartsFile));
  ASSERT_EQ(1u, starts.size());
  EXPECT_NE(std::string::npos, output.find("server: process id " + starts[0] + "\r\n")) << output;

  // The caller's bound: vqKillPID ends the first client, and the second takes
  // the guard and makes its own request, which hangs as well.
  EXPECT_EQ(kUnclassified, EndAtOnce(folder, first.info.process_id));
  EXPECT_EQ(kTerminated, WaitForExit(first, kBoundMs));
  EXPECT_TRUE(StillRunningAfter(second, 500));

  // Only ending the server frees the session: the waiting client's call
  // breaks (-1), and the next client would start a new server.
  EXPECT_EQ(kUnclassified, EndAtOnce(folder, std::stoul(starts[0])));
  EXPECT_EQ(kUnclassified, WaitForExit(second, kBoundMs));
  output = Session(folder, session, &exit_code);
  EXPECT_EQ(1u, exit_code) << output;
  EXPECT_NE(std::string::npos, output.find("server: none")) << output;
}

// A job object that kills its processes when its last handle closes.
UniqueHandle KillOnCloseJob(DWORD extra_limits) {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | extra_limits;
  if (job &&
      !SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    return UniqueHandle();
  }
  return job;
}

// Runs the client in the job as a caller would (created suspended, assigned,
// resumed) and returns its exit code: here the server's process id.
DWORD RunClientInJob(const TempFolder& folder, const std::wstring& arguments, HANDLE job) {
  StartedProcess client = StartSuspended(folder.File(kClient), arguments, folder.Path());
  if (!client) return kNotStarted;
  if (!AssignProcessToJobObject(job, client.info.process.Get())) {
    TerminateProcess(client.info.process.Get(), 1);
    return kNotStarted;
  }
  ResumeThread(client.info.thread.Get());
  return WaitForExit(client, kBoundMs);
}

// A folder with the client and the reference server, and a kill-on-close
// job (with extra_limits) whose first client has started the server.
class JobObject : public testing::Test {
 protected:
  void StartServerInJob(DWORD extra_limits) {
    ASSERT_TRUE(folder_.CopyFromBuild(kClient, kClient));
    ASSERT_TRUE(folder_.CopyFromBuild(kServer, kServer));
    job_ = KillOnCloseJob(extra_limits);
    ASSERT_TRUE(job_);
    pid_ = RunClientInJob(folder_, Arguments(session_, L"GET_PROCESS_ID"), job_.Get());
    ASSERT_GT(pid_, 0u);
    ASSERT_LT(pid_, kNotStarted);
    // The full query right: Wine's IsProcessInJob refuses a handle with only
    // the limited one, which Windows accepts.
    server_ = UniqueHandle(OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pid_));
    ASSERT_TRUE(server_);
    ASSERT_TRUE(IsProcessInJob(server_.Get(), job_.Get(), &server_in_job_));
  }

  DWORD NextReply() { return RunClient(folder_, Arguments(session_, L"GET_PROCESS_ID"), folder_.Path()); }

  TempFolder folder_;
  const std::wstring session_ = UniqueSession(L"JOB");
  UniqueHandle job_;
  DWORD pid_ = 0;
  UniqueHandle server_;
  BOOL server_in_job_ = FALSE;
};

TEST_F(JobObject, ServerInheritsTheCallersJobAndDiesWithIt) {
  ASSERT_NO_FATAL_FAILURE(StartServerInJob(0));
  EXPECT_TRUE(server_in_job_) << "the server is in the client's job";
  job_.Reset();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(server_.Get(), kBoundMs)) << "the server ended with the job";
  // The next client finds no pipe and starts a new server.
  const DWORD next = NextReply();
  EXPECT_GT(next, 0u);
  EXPECT_LT(next, kNotStarted);
  EXPECT_NE(pid_, next);
}

// The remedy for a caller that owns the job: let the job's processes start
// processes outside it. The server then outlives the job.
TEST_F(JobObject, ServerOutlivesAJobThatAllowsSilentBreakaway) {
  ASSERT_NO_FATAL_FAILURE(StartServerInJob(JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK));
  EXPECT_FALSE(server_in_job_);
  job_.Reset();
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(server_.Get(), 500)) << "the server outlived the job";
  EXPECT_EQ(pid_, NextReply());
}

TEST(ServerOnlyOptions, ReachTheServerOnlyFromTheClientThatStartsIt) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  const std::wstring session = UniqueSession(L"OPTS");
  const std::wstring start_line = L"\"/SESSION_ID:" + session +
                                  L"\"\"/COMMAND:FIRST\"\"/INTERNALCUSTOMERID:C1\"" +
                                  L"\"/CLIENT_LOG_FILE:A.LOG\"";

  ASSERT_EQ(
      static_cast<DWORD>(kFakeServerReply),
      RunClient(folder, Arguments(session, L"FIRST") + L" /CLIENT_LOG_FILE:A.LOG /INTERNALCUSTOMERID:C1",
                folder.Path()));
  // /COMMAND: went both ways: on the command line and in the request.
  EXPECT_EQ(start_line, ReadWideText(folder.File(kServerCommandLineFile)));
  EXPECT_EQ(0u, ReadWideText(folder.File(kServerRequestFile)).find(L"\"/COMMAND:FIRST\"\0"));

  ASSERT_EQ(
      static_cast<DWORD>(kFakeServerReply),
      RunClient(folder, Arguments(session, L"SECOND") + L" /CLIENT_LOG_FILE:B.LOG /INTERNALCUSTOMERID:C2",
                folder.Path()));
  // The running server never hears of the second client's server options.
  EXPECT_EQ(1u, ReadLines(folder.File(kServerStartsFile)).size());
  EXPECT_EQ(start_line, ReadWideText(folder.File(kServerCommandLineFile)));
  const std::wstring request = ReadWideText(folder.File(kServerRequestFile));
  EXPECT_EQ(0u, request.find(L"\"/COMMAND:SECOND\""));
  EXPECT_EQ(std::wstring::npos, request.find(L"B.LOG"));
  EXPECT_EQ(std::wstring::npos, request.find(L"C2"));
}

// Replacing the programs while a server started from the folder runs: the
// running server's program can be renamed aside, not overwritten or
// deleted, and the server goes on serving its session; a new session gets the new
// server; the old file can go once the old server has ended.
TEST(Upgrade, TheRunningServerServesItsSessionUntilItEnds) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(kServer, kServer));
  const std::wstring session = UniqueSession(L"OLD");
  const DWORD old_pid = RunClient(folder, Arguments(session, L"GET_PROCESS_ID"), folder.Path());
  ASSERT_GT(old_pid, 0u);
  ASSERT_LT(old_pid, kNotStarted);
  UniqueHandle old_server(OpenProcess(SYNCHRONIZE, FALSE, old_pid));
  ASSERT_TRUE(old_server);

  // The running server's program is in use: neither overwritten nor deleted
  // (32: in use by another process; 5: access denied), only renamed.
  const std::wstring program = folder.File(kServer);
  EXPECT_FALSE(
      CopyFileW((BuildDirectory() + L"vq_fake_server_recording.exe").c_str(), program.c_str(), FALSE));
  EXPECT_TRUE(GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED)
      << GetLastError();
  EXPECT_FALSE(DeleteFileW(program.c_str()));
  EXPECT_TRUE(GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED)
      << GetLastError();
  // The new version: the recording test server, which replies 42 to everything.
  ASSERT_TRUE(MoveFileW(program.c_str(), folder.File(L"vqPipeServer.old").c_str()));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  EXPECT_EQ(old_pid, RunClient(folder, Arguments(session, L"GET_PROCESS_ID"), folder.Path()))
      << "the session is still served by the old server";
  EXPECT_EQ(static_cast<DWORD>(kFakeServerReply),
            RunClient(folder, Arguments(UniqueSession(L"NEW"), L"GET_PROCESS_ID"), folder.Path()))
      << "a new session gets the new server";

  // Ending the old server hands its session to the new version.
  EXPECT_EQ(0u, RunClient(folder, Arguments(session, L"EXIT"), folder.Path()));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(old_server.Get(), kBoundMs));
  // Windows keeps an ended process's image mapped while a handle to the
  // process is open: the file can be deleted only once the last is closed.
  old_server.Reset();
  EXPECT_TRUE(DeleteFileW(folder.File(L"vqPipeServer.old").c_str())) << GetLastError();
  EXPECT_EQ(static_cast<DWORD>(kFakeServerReply),
            RunClient(folder, Arguments(session, L"GET_PROCESS_ID"), folder.Path()));
}

}  // namespace

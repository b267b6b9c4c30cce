// The real vqPipeClient.exe starting a server from its own directory: what
// the server receives, how it is started, and the start's failures.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fake_records.h"
#include "run_client_win32.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kClient[] = L"vqPipeClient.exe";
constexpr wchar_t kServer[] = L"vqPipeServer.exe";
constexpr DWORD kMessageBytes = 67062;
// The exit codes as a Windows parent reads them: the results' 32 bits unsigned.
constexpr DWORD kExitFailedToCallPipe = 4294967287;          // -9
constexpr DWORD kExitFailedToStartApplication = 4294967286;  // -10
constexpr DWORD kExitPipeNameEmpty = 4294967289;             // -7

std::wstring UpperCaseAscii(std::wstring text) {
  for (wchar_t& unit : text) {
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
  }
  return text;
}

std::wstring Utf16(const std::string& bytes) {
  std::wstring text(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return text;
}

TEST(ClientServerStart, ServerReceivesTheRequestMessageAndItsStart) {
  TempFolder folder;
  TempFolder elsewhere;  // the client's own current directory, which the server must not get
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  const std::wstring session = UniqueSession(L"rec");

  const DWORD code = RunClient(folder,
                               L"/session_id:" + session +
                                   L" /in_file:c:\\data\\a.xml /command:Execute /client_log_file:c:\\log.txt"
                                   L" /product_handle:7 /view_dir:v1 /internalcustomerid:c9",
                               elsewhere.Path());
  EXPECT_EQ(static_cast<DWORD>(kFakeServerReply), code);

  // The message: exactly 67062 bytes, the quoted request tokens in their
  // fixed order, upper-cased, then nothing but zeros.
  const std::string message = ReadBytes(folder.File(kServerRequestFile));
  ASSERT_EQ(kMessageBytes, message.size());
  const std::wstring expected_text =
      L"\"/COMMAND:EXECUTE\"\"/IN_FILE:C:\\DATA\\A.XML\"\"/PRODUCT_HANDLE:7\"\"/VIEW_DIR:V1\"";
  const std::wstring units = Utf16(message);
  EXPECT_EQ(expected_text, units.substr(0, expected_text.size()));
  EXPECT_EQ(std::wstring::npos, units.find_first_not_of(L'\0', expected_text.size()));

  // The start: only the quoted server tokens as the command line, the
  // client's directory as the current one, the server beside the client.
  EXPECT_EQ(L"\"/SESSION_ID:" + UpperCaseAscii(session) +
                L"\"\"/COMMAND:EXECUTE\"\"/INTERNALCUSTOMERID:C9\"\"/CLIENT_LOG_FILE:C:\\LOG.TXT\"",
            ReadWideText(folder.File(kServerCommandLineFile)));
  EXPECT_EQ(NormalisedPath(folder.Path()), NormalisedPath(ReadWideText(folder.File(kServerDirectoryFile))));
  EXPECT_EQ(NormalisedPath(folder.File(kServer)),
            NormalisedPath(ReadWideText(folder.File(kServerModuleFile))));
  EXPECT_EQ(1u, ReadLines(folder.File(kServerStartsFile)).size());
}

struct MissingServerCase {
  const char* name;
  bool text_file_as_server;
};

class ClientWithoutUsableServer : public testing::TestWithParam<MissingServerCase> {};

TEST_P(ClientWithoutUsableServer, FailsToStartApplication) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  if (GetParam().text_file_as_server) {
    ASSERT_TRUE(folder.WriteText(kServer, "not a program\r\n"));
  }
  EXPECT_EQ(kExitFailedToStartApplication,
            RunClient(folder, L"/SESSION_ID:" + UniqueSession(L"none") + L" /COMMAND:NO_OP", folder.Path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientWithoutUsableServer,
                         testing::Values(MissingServerCase{"NothingBesideTheClient", false},
                                         MissingServerCase{"TextFileNamedAsTheServer", true}),
                         [](const testing::TestParamInfo<MissingServerCase>& case_info) {
                           return case_info.param.name;
                         });

// Started by a name without a drive (Wine's "\\?\unix\..."; on Windows
// "\\?\Volume{...}\..." is of the same kind), the client's own name does
// not say where it lies; resolved from the caller's current directory it would
// start whatever program lies at the same relative path there.
TEST(ClientServerStart, ClientStartedByADrivelessNameStartsNoServerFromTheCurrentDirectory) {
  TempFolder folder;
  TempFolder current;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  const std::wstring driveless = DrivelessName(folder.Path());
  if (driveless.empty()) GTEST_SKIP() << "needs Wine's names without a drive";
  // The client's folder as its own file name gives it (without the prefix),
  // rebuilt under the current directory with a planted server and logging
  // library in it.
  const std::wstring relative = driveless.substr(4);
  ASSERT_TRUE(CreateFolders(current.Path(), relative));
  const std::wstring planted = current.Path() + relative;
  ASSERT_TRUE(CopyFromBuild(L"vq_fake_server_recording.exe", planted + kServer));
  ASSERT_TRUE(CopyFromBuild(L"vq_fake_logger_accepts.dll", planted + L"vqLogger.dll"));

  StartedProcess client =
      StartProgram(driveless + kClient, L"/SESSION_ID:" + UniqueSession(L"driveless") + L" /COMMAND:NO_OP",
                   current.Path());
  ASSERT_TRUE(client);
  EXPECT_EQ(kExitFailedToStartApplication, WaitForExit(client, 15000));
  EXPECT_FALSE(FileExists(planted + kServerStartsFile)) << "the planted server ran";
  EXPECT_FALSE(FileExists(planted + kLoggerLoadsFile)) << "the planted logging library was loaded";
  EXPECT_FALSE(FileExists(folder.File(kServerStartsFile)));
}

// The client's mutexes are created inheritable. Once the client has ended,
// a mutex still open in the running server would still exist by its name.
TEST(ClientServerStart, ServerInheritsNoHandleOfTheClientsMutexes) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  const std::wstring session = UpperCaseAscii(UniqueSession(L"inherit"));

  ASSERT_EQ(static_cast<DWORD>(kFakeServerReply),
            RunClient(folder, L"/SESSION_ID:" + session + L" /COMMAND:NO_OP", folder.Path()));
  const std::vector<std::string> starts = ReadLines(folder.File(kServerStartsFile));
  ASSERT_EQ(1u, starts.size());
  const UniqueHandle server(OpenProcess(SYNCHRONIZE, FALSE, std::stoul(starts[0])));
  ASSERT_TRUE(server);
  ASSERT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(server.Get(), 0)) << "the server has ended";

  for (const std::wstring& guard : {session, L"//./pipe/" + session}) {
    SCOPED_TRACE(std::string(guard.begin(), guard.end()));
    const UniqueHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, guard.c_str()));
    EXPECT_FALSE(mutex) << "the mutex is still open somewhere";
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  }
}

TEST(ClientServerStart, ReachesAPipeCreatedLate) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_late_pipe.exe", kServer));
  EXPECT_EQ(static_cast<DWORD>(kFakeServerReply),
            RunClient(folder, L"/SESSION_ID:" + UniqueSession(L"late") + L" /COMMAND:NO_OP", folder.Path()));
  EXPECT_EQ(1u, ReadLines(folder.File(kServerStartsFile)).size());
  EXPECT_TRUE(FileExists(folder.File(kServerRequestFile)));
}

// 247 units: with "\\.\pipe\" the 256 that Windows allows for a pipe's name.
TEST(ClientServerStart, ServesTheLongestSessionValue) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  std::wstring session = UniqueSession(L"longest");
  session.resize(247, L'L');
  EXPECT_EQ(static_cast<DWORD>(kFakeServerReply),
            RunClient(folder, L"/SESSION_ID:" + session + L" /COMMAND:NO_OP", folder.Path()));
}

// The only slow test: the client gives a started server 20 calls with pauses
// of 8176 ms in all. A server that ends at once runs beside it, in a session
// of its own; the system still reads it as running right after its creation
// (then the calls run out as well: -9), or has seen it end (-10).
TEST(ClientServerStart, GivesUpOnAServerThatNeverCreatesItsPipe) {
  TempFolder never_folder;
  TempFolder ending_folder;
  ASSERT_TRUE(never_folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(never_folder.CopyFromBuild(L"vq_fake_server_never_pipe.exe", kServer));
  ASSERT_TRUE(ending_folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(ending_folder.CopyFromBuild(L"vq_fake_server_ends_at_once.exe", kServer));

  const ULONGLONG start = GetTickCount64();
  StartedProcess never =
      StartProgram(never_folder.File(kClient), L"/SESSION_ID:" + UniqueSession(L"never") + L" /COMMAND:NO_OP",
                   never_folder.Path());
  StartedProcess ending =
      StartProgram(ending_folder.File(kClient),
                   L"/SESSION_ID:" + UniqueSession(L"ending") + L" /COMMAND:NO_OP", ending_folder.Path());
  EXPECT_EQ(kExitFailedToCallPipe, WaitForExit(never, 20000));
  const ULONGLONG elapsed = GetTickCount64() - start;
  const DWORD ending_code = WaitForExit(ending, 20000);
  EXPECT_TRUE(ending_code == kExitFailedToCallPipe || ending_code == kExitFailedToStartApplication)
      << ending_code;

  EXPECT_GE(elapsed, 8000u);
  EXPECT_LT(elapsed, 16000u);
  EXPECT_EQ(1u, ReadLines(never_folder.File(kServerStartsFile)).size());
  EXPECT_EQ(1u, ReadLines(ending_folder.File(kServerStartsFile)).size());
}

struct RefusedSessionCase {
  const char* name;
  std::wstring arguments;
};

class ClientWithRefusedSession : public testing::TestWithParam<RefusedSessionCase> {};

// A session value that is missing or would lead out of the pipe namespace
// ends the run with -7 before any server is started.
TEST_P(ClientWithRefusedSession, EndsWithPipeNameEmptyAndStartsNothing) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kClient, kClient));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", kServer));
  EXPECT_EQ(kExitPipeNameEmpty, RunClient(folder, GetParam().arguments, folder.Path()));
  EXPECT_FALSE(FileExists(folder.File(kServerStartsFile)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClientWithRefusedSession,
    testing::Values(RefusedSessionCase{"NoSessionOption", L"/COMMAND:NO_OP"},
                    RefusedSessionCase{"EmptySessionValue", L"/SESSION_ID: /COMMAND:NO_OP"},
                    RefusedSessionCase{"DotDot", L"/SESSION_ID:.. /COMMAND:NO_OP"},
                    RefusedSessionCase{"Dot", L"/SESSION_ID:. /COMMAND:NO_OP"},
                    RefusedSessionCase{"Backslash", L"/SESSION_ID:a\\b /COMMAND:NO_OP"},
                    RefusedSessionCase{"Slash", L"/SESSION_ID:a/b /COMMAND:NO_OP"},
                    // Windows drops trailing dots and blanks from the pipe's name.
                    RefusedSessionCase{"TrailingDot", L"/SESSION_ID:dot. /COMMAND:NO_OP"},
                    RefusedSessionCase{"TrailingBlank", L"\"/SESSION_ID:blank \" /COMMAND:NO_OP"},
                    RefusedSessionCase{"ThreeDots", L"/SESSION_ID:... /COMMAND:NO_OP"},
                    RefusedSessionCase{"TooLongForAPipeName",
                                       L"/SESSION_ID:" + std::wstring(248, L'L') + L" /COMMAND:NO_OP"}),
    [](const testing::TestParamInfo<RefusedSessionCase>& case_info) { return case_info.param.name; });

}  // namespace

// The server kit's Win32 part, served in this process and called directly:
// the pipe's shape, the handler's view of a request, refusals, the first-
// instance rule, Stop, the idle end and many clients of one session; the
// pipe's security descriptor; and two reference servers (built on the kit)
// of one session started together.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "errors/pipe_error.h"
#include "platform/win32/unique_handle.h"
#include "protocol/keywords.h"
#include "served_session_win32.h"
#include "server_kit/win32/pipe_security_win32.h"
#include "server_kit/win32/session_server_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"
#include "tests/wine/support/wine_version_win32.h"

using vq::CheckSessionServerSettings;
using vq::kMaxPipeInstances;
using vq::OwnUserPipeSecurity;
using vq::RequestFault;
using vq::SessionServer;
using vq::SessionServerSettings;
using vq::SessionSetting;

namespace {

TEST_F(ServedSession, PipeIsOfMessageTypeWithBuffersForAWholeMessageAndSeveralInstances) {
  StartServing();
  UniqueHandle pipe(
      CreateFileW(Pipe().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // The open handle holds one instance and is what the pipe's properties are read through.
  ASSERT_TRUE(pipe) << GetLastError();
  DWORD flags = 0;
  DWORD out_buffer = 0;
  DWORD in_buffer = 0;
  DWORD instances = 0;
  ASSERT_TRUE(GetNamedPipeInfo(pipe.Get(), &flags, &out_buffer, &in_buffer, &instances));
  EXPECT_NE(0u, flags & PIPE_TYPE_MESSAGE);
  EXPECT_GE(in_buffer, 67062u);
  EXPECT_GE(out_buffer, 67062u);
  // This is the most instances the pipe may have, as set at its creation, not how many are free;
  // the default settings ask for 4.
  EXPECT_EQ(4u, instances);
  DWORD mode = PIPE_READMODE_MESSAGE;
  // Message read mode can be set only on a pipe of message type, so this confirms the flag from
  // the client's side.
  EXPECT_TRUE(SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr));
}

TEST_F(ServedSession, HandlerSeesTheOptionsAndTheClientsProcessId) {
  StartServing();
  std::wstring reply;
  // The second option ends in a backslash right before its closing quote, which must not be taken
  // as an escaped quote.
  ASSERT_TRUE(Call(L"\"/COMMAND:PID\"\"/IN_FILE:C:\\A B\\\"", reply));
  EXPECT_EQ(std::to_wstring(GetCurrentProcessId()), reply);
  ASSERT_TRUE(Call(L"\"/COMMAND:-13\"", reply));
  EXPECT_EQ(L"-13", reply);
  // The calls run one after the other and Handle records a command before it answers, so the order
  // is certain.
  EXPECT_EQ((std::vector<std::u16string>{u"PID", u"-13"}), handler_->Commands());
}

TEST_F(ServedSession, MessagesThatAreNoRequestAreRefusedAndAThrowingHandlerAnswersMinus10000) {
  StartServing();
  std::wstring reply;
  // The text has no quotes, so it goes to Refuse, whose -12 is the reply, and not to Handle.
  ASSERT_TRUE(Call(L"COMMAND=1", reply));
  EXPECT_EQ(L"-12", reply);
  EXPECT_EQ(RequestFault::kTextOutsideQuotes, handler_->last_refusal_.load());
  // Two bytes, one UTF-16 unit, beyond the longest request.
  ASSERT_TRUE(CallSessionPipe(Wide(session_), std::string(67062 + 2, '\0'), reply));
  EXPECT_EQ(L"-12", reply);
  EXPECT_EQ(RequestFault::kTooLong, handler_->last_refusal_.load());
  ASSERT_TRUE(Call(L"\"/COMMAND:THROW\"", reply));
  EXPECT_EQ(std::to_wstring(kErrorUncaughtException), reply);
  // Handled is 1: the two refused messages never reached Handle, while THROW was counted before it
  // threw.
  EXPECT_EQ(0, handler_->Handled() - 1);
}

// The three lengths, 67064, 134128 and 201192 bytes, lie just above one, two and three whole
// requests, so a reader that gives up after a fixed number of parts would report too short a
// length.
TEST_F(ServedSession, MessageLongerThanARequestIsReadToItsEndAndRefusedWithItsBytesAndWholeLength) {
  StartServing();
  // Parts already in the pipe when they are read fail the read at once with
  // ERROR_MORE_DATA; their bytes count all the same.
  for (const std::size_t length :
       {std::size_t{67062 + 2}, std::size_t{2 * 67062 + 4}, std::size_t{3 * 67062 + 6}}) {
    SCOPED_TRACE(length);
    std::wstring reply;
    ASSERT_TRUE(CallSessionPipe(Wide(session_), std::string(length, 'A'), reply));
    EXPECT_EQ(L"-12", reply);
    EXPECT_EQ(RequestFault::kTooLong, handler_->last_refusal_.load());
    // For kTooLong the position carries the length of the whole message, 201192 in the last round,
    // although only 67062 bytes are handed over.
    EXPECT_EQ(length, handler_->last_refusal_position_.load());
    // The refusal sees the message's first 67062 bytes as they were sent.
    EXPECT_EQ(67062u, handler_->last_refusal_message_size_.load());
    // Refuse compares each byte it is given with 'A', so the message must be filled with that
    // letter for this check to hold.
    EXPECT_TRUE(handler_->last_refusal_message_intact_.load());
  }
}

TEST_F(ServedSession, SecondServerOfTheSessionFailsAtOnceAndTheFirstServesOn) {
  StartServing();
  // Wine does not enforce FILE_FLAG_FIRST_PIPE_INSTANCE (windows_facts): there
  // the second server fails only once the first holds every instance.
  if (IsWine()) {
    ASSERT_TRUE(WaitForPipeInstances(Wide(session_), SessionServerSettings().instances, 5000));
  }
  SessionServer second;
  NumberHandler handler(second);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(kErrorFailedToConnectToPipe, second.Serve(session_, handler));
  // The time limit tells a prompt failure from one that comes only after waiting for the pipe to
  // become free.
  EXPECT_LT(GetTickCount64() - start, 2000u);
  std::wstring reply;
  // The failed attempt must leave the first server's pipe working.
  ASSERT_TRUE(Call(L"\"/COMMAND:7\"", reply));
  EXPECT_EQ(L"7", reply);
}

TEST_F(ServedSession, StopFromTheHandlerStillDeliversTheReply) {
  StartServing();
  std::wstring reply;
  ASSERT_TRUE(Call(L"\"/COMMAND:EXIT\"", reply));
  EXPECT_EQ(L"0", reply);
  EXPECT_EQ(0, WaitForServeEnd());
}

TEST_F(ServedSession, ServeWaitsForARunningHandlerBeyondTheFinishTimeAndItsClientGetsTheReply) {
  SessionServerSettings settings;
  settings.finish_ms = 100;
  StartServing(settings);
  std::wstring reply;
  std::thread client([&] { Call(L"\"/COMMAND:BLOCK\"", reply); });
  // Deliberately not an ASSERT: returning from the test here would destroy the client thread while
  // it is still joinable, which ends the whole process.
  EXPECT_TRUE(handler_->WaitUntilBlocked());
  server_->Stop();
  // Waits 600 ms in all, six times the finish time, while BLOCK can go on for up to kServeEndMs;
  // so Serve has only the running handler left to wait for.
  Sleep(settings.finish_ms + 500);
  EXPECT_FALSE(ended_) << "Serve returned while the handler was still running";
  handler_->Release();
  client.join();
  EXPECT_EQ(L"5", reply);
  EXPECT_EQ(0, WaitForServeEnd());
}

TEST_F(ServedSession, AfterTheFinishTimeAClientThatSendsNothingNoLongerHoldsServe) {
  SessionServerSettings settings;
  settings.finish_ms = 100;
  // A minute is far more than the 5 s allowed below, so the read's own time limit can't be what
  // ends Serve; only the finish time can.
  settings.request_read_ms = 60000;
  StartServing(settings);
  const UniqueHandle silent(
      CreateFileW(Pipe().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(silent);
  Sleep(100);  // let its instance start reading
  server_->Stop();
  EXPECT_EQ(0, WaitForServeEnd(5000));
}

TEST_F(ServedSession, EndsByItselfAfterTheIdleTimeFromTheLastClient) {
  SessionServerSettings settings;
  settings.idle_ms = 400;
  StartServing(settings);
  std::wstring reply;
  ASSERT_TRUE(Call(L"\"/COMMAND:1\"", reply));
  // Read after the reply has arrived, when the server's idle time may already be running. The
  // clock also moves in steps, so the check below asks for 350 ms and not the full 400.
  const ULONGLONG last_client = GetTickCount64();
  EXPECT_EQ(0, WaitForServeEnd());
  EXPECT_GE(GetTickCount64() - last_client, 350u);
}

// Eight threads make 20 calls each, 160 in all. Every call has a number of its own, as t * 1000 +
// i can't meet another thread's range: call 5 of thread 3 sends 3005, and the highest is 7019.
TEST_F(ServedSession, ManyClientsOfOneSessionAreEachServedOnce) {
  StartServing();
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 20;
  std::mutex lock;
  std::multiset<std::wstring> replies;
  std::vector<std::thread> clients;
  for (int t = 0; t < kThreads; ++t) {
    clients.emplace_back([&, t] {
      for (int i = 0; i < kCallsEach; ++i) {
        const std::wstring number = std::to_wstring(t * 1000 + i);
        std::wstring reply;
        // All instances may be taken for a moment; a few tries, bounded.
        for (int attempt = 0; attempt < 20 && !Call(L"\"/COMMAND:" + number + L"\"", reply); ++attempt) {
          Sleep(20);
        }
        // Taken after the call, so the lock guards the shared set without making the clients take
        // turns.
        const std::lock_guard<std::mutex> guard(lock);
        // A wrong or missing reply is kept under a mark, so it shows up in the comparison instead
        // of passing for another call's number.
        replies.insert(reply == number ? reply : L"wrong:" + reply);
      }
    });
  }
  // With all clients joined, replies can be read without the lock.
  for (std::thread& client : clients) client.join();
  std::multiset<std::wstring> expected;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kCallsEach; ++i) expected.insert(std::to_wstring(t * 1000 + i));
  }
  EXPECT_EQ(expected, replies);
  // The replies alone wouldn't show a request that was handled twice, for instance through a
  // second try; the count does.
  EXPECT_EQ(kThreads * kCallsEach, handler_->Handled());
}

TEST(SessionServer, SessionValueThatNamesNoPipeIsRefused) {
  for (const char16_t* session : {u"", u".", u"..", u"A\\B", u"A/B", u"A."}) {
    SessionServer server;
    NumberHandler handler(server);
    // Serve runs on the test's own thread, so a name wrongly accepted would hold the test until
    // the server's idle end.
    EXPECT_EQ(kErrorPipeNameEmpty, server.Serve(session, handler));
  }
}

TEST(SessionServer, SettingsOutOfRangeAreRefusedBeforeThePipeIsCreated) {
  for (const unsigned instances : {0u, 65u}) {
    SCOPED_TRACE(instances);
    SessionServerSettings settings;
    settings.instances = instances;
    SessionServer server(settings);
    NumberHandler handler(server);
    // A new session makes the missing pipe below meaningful: no other server can have created one
    // of that name.
    const std::u16string session = FreshSession();
    EXPECT_EQ(kErrorFatal, server.Serve(session, handler));
    EXPECT_EQ(SessionSetting::kInstances, CheckSessionServerSettings(settings).setting);
    const UniqueHandle pipe(CreateFileW(SessionPipeName(Wide(session)).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_FALSE(pipe);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
  }
}

TEST_F(ServedSession, HasAsManyInstancesAsAskedUpToTheMost) {
  SessionServerSettings settings;
  settings.instances = kMaxPipeInstances;
  StartServing(settings);
  UniqueHandle pipe(
      CreateFileW(Pipe().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(pipe) << GetLastError();
  DWORD instances = 0;
  ASSERT_TRUE(GetNamedPipeInfo(pipe.Get(), nullptr, nullptr, nullptr, &instances));
  // The most that the settings allow must reach the pipe unchanged.
  EXPECT_EQ(kMaxPipeInstances, instances);
}

TEST(OwnUserPipeSecurity, GrantsTheOwnUserSystemAndAdministratorsAndNobodyElse) {
  OwnUserPipeSecurity security;
  ASSERT_TRUE(security.Build()) << GetLastError();
  // The attributes must point to the object's own descriptor, the one examined below.
  ASSERT_EQ(security.Descriptor(), security.Attributes()->lpSecurityDescriptor);
  EXPECT_FALSE(security.Attributes()->bInheritHandle);
  // The Win32 calls take a pointer that isn't const, though they only read the descriptor here.
  auto* descriptor = const_cast<SECURITY_DESCRIPTOR*>(security.Descriptor());
  ASSERT_TRUE(IsValidSecurityDescriptor(descriptor));
  BOOL present = FALSE;
  BOOL defaulted = TRUE;
  ACL* acl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
  ASSERT_TRUE(present);
  // A DACL that is present but null grants everyone full access, so both checks are needed.
  ASSERT_NE(nullptr, acl);
  // Together with the three matches below, the exact count shows that no further entry exists.
  ASSERT_EQ(3u, acl->AceCount);

  HANDLE raw = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw));
  const UniqueHandle token(raw);
  // Receives a TOKEN_USER and, behind it, the SID that its pointer refers to, so the buffer must
  // live until the comparison. A SID takes at most 68 bytes, so 256 are enough.
  std::vector<unsigned char> user(256);
  DWORD size = 0;
  ASSERT_TRUE(
      GetTokenInformation(token.Get(), TokenUser, user.data(), static_cast<DWORD>(user.size()), &size));
  std::vector<unsigned char> system(SECURITY_MAX_SID_SIZE);
  std::vector<unsigned char> administrators(SECURITY_MAX_SID_SIZE);
  DWORD sid_size = SECURITY_MAX_SID_SIZE;
  ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &sid_size));
  // The call before replaced the size with the length it used, 12 bytes for the system's SID. The
  // administrators' SID needs 16, so without this reset the next call would fail.
  sid_size = SECURITY_MAX_SID_SIZE;
  ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators.data(), &sid_size));
  // The order matters: entry i of the list is compared with element i here, so a change in the
  // order of the entries fails the test as well.
  const PSID expected[] = {reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, system.data(),
                           administrators.data()};
  for (DWORD i = 0; i < 3; ++i) {
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
    EXPECT_EQ(static_cast<DWORD>(FILE_ALL_ACCESS), allowed->Mask);
    // SidStart is only the first part of the SID, which lies in the entry itself; its address
    // therefore serves as the SID pointer.
    EXPECT_TRUE(EqualSid(&allowed->SidStart, expected[i])) << "entry " << i;
  }
}

TEST(ReferenceServerOnTheKit, TwoServersOfOneSessionStartedTogetherLeaveOneServing) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(L"vqPipeServer.exe", L"vqPipeServer.exe"));
  const std::wstring session = UniqueSession(L"KITTWO");
  const std::wstring command_line = L"\"/SESSION_ID:" + session + L"\"";
  StartedProcess first = StartWithCommandLine(folder.File(L"vqPipeServer.exe"), command_line, folder.Path());
  // Wine does not enforce FILE_FLAG_FIRST_PIPE_INSTANCE (windows_facts): there
  // two servers that create the pipe at the same moment can both serve, and
  // the second fails only once the first holds every instance. On Windows
  // they start together.
  if (IsWine()) {
    ASSERT_TRUE(WaitForPipeInstances(session, SessionServerSettings().instances, 5000));
  }
  StartedProcess second = StartWithCommandLine(folder.File(L"vqPipeServer.exe"), command_line, folder.Path());
  ASSERT_TRUE(first && second);
  const HANDLE both[] = {first.info.process.Get(), second.info.process.Get()};
  // FALSE means that one ended process is enough. The result gives its index: WAIT_OBJECT_0 when
  // the first has ended, one more when the second has; a timeout matches neither.
  const DWORD ended = WaitForMultipleObjects(2, both, FALSE, 5000);
  ASSERT_TRUE(ended == WAIT_OBJECT_0 || ended == WAIT_OBJECT_0 + 1) << ended;
  StartedProcess& loser = ended == WAIT_OBJECT_0 ? first : second;
  StartedProcess& winner = ended == WAIT_OBJECT_0 ? second : first;
  // A process's exit code is unsigned, hence the cast of the signed error code.
  EXPECT_EQ(static_cast<DWORD>(kErrorFailedToConnectToPipe), WaitForExit(loser, 1000));
  std::wstring reply;
  ASSERT_TRUE(CallSessionPipe(session, RequestMessage(L"\"/COMMAND:NO_OP\""), reply));
  EXPECT_EQ(L"0", reply);
  // Ends the remaining server by request, so its exit code can be checked without waiting for the
  // idle time.
  ASSERT_TRUE(CallSessionPipe(session, RequestMessage(L"\"/COMMAND:EXIT\""), reply));
  EXPECT_EQ(0u, WaitForExit(winner, kServeEndMs));
}

}  // namespace

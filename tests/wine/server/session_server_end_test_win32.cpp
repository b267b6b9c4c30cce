// How a SessionServer of the kit ends and what it costs while it waits: a
// client that comes while the server ends is served, Stop and Serve in
// either order, no system call while idle, the client's process id read only
// when asked; and the reference server (on the kit) serving a vqPipeClient
// that arrives during its shutdown.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "errors/pipe_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_calls.h"
#include "run_client_win32.h"
#include "served_session_win32.h"
#include "server_kit/win32/kit_calls_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

using vq::kit_win32;
using vq::KitCalls;
using vq::SessionServer;

namespace {

// Time for the server to act on a Stop before the next client comes; the
// server acts within a millisecond, the test does not rely on it being later.
constexpr DWORD kStopSettleMs = 200;
// A look at whether the server has gone quiet.
constexpr DWORD kQuietLookMs = 100;

TEST_F(ServedSession, ClientThatConnectsWhileAStoppedServerFinishesIsServed) {
  StartServing();
  std::wstring first_reply;
  std::thread first([&] { Call(L"\"/COMMAND:STOP_AND_BLOCK\"", first_reply); });
  ASSERT_TRUE(handler_->WaitUntilBlocked());
  Sleep(kStopSettleMs);
  // The handler has stopped the server and goes on for up to 2 s: an
  // instance that still accepts a client must serve it.
  std::wstring reply;
  EXPECT_TRUE(Call(L"\"/COMMAND:8\"", reply));
  EXPECT_EQ(L"8", reply);
  EXPECT_FALSE(ended_);
  handler_->Release();
  first.join();
  EXPECT_EQ(L"5", first_reply);
  EXPECT_EQ(0, WaitForServeEnd());
  // Once Serve has returned, no instance is left to accept anyone.
  EXPECT_FALSE(WaitNamedPipeW(Pipe().c_str(), 1));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(SessionServer, StopBeforeServeEndsItAtOnceAndTheNextServeServesAgain) {
  SessionServer server;
  NumberHandler handler(server);
  const std::u16string session = FreshSession();
  server.Stop();
  EXPECT_EQ(0, server.Serve(session, handler));
  EXPECT_EQ(0, handler.Handled());

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int32_t> result{1};
    std::thread serving([&] { result = server.Serve(session, handler); });
    std::wstring reply;
    const ULONGLONG start = GetTickCount64();
    while (!CallSessionPipe(Wide(session), RequestMessage(L"\"/COMMAND:3\""), reply) &&
           GetTickCount64() - start < kPipeWaitMs) {
      Sleep(10);
    }
    EXPECT_EQ(L"3", reply);
    // One Serve at a time.
    EXPECT_EQ(kErrorFailedToConnectToPipe, server.Serve(session, handler));
    ASSERT_TRUE(CallSessionPipe(Wide(session), RequestMessage(L"\"/COMMAND:EXIT\""), reply));
    serving.join();
    EXPECT_EQ(0, result.load());
  }
}

// Counts the calls of the kit's waits and clock, then makes the real call.
std::atomic<int> waits_and_clock_reads{0};

class CountedWaits : public ServedSession {
 protected:
  void SetUp() override {
    saved_kit_ = kit_win32;
    saved_ = win32;
    win32.WaitForMultipleObjects = [](DWORD count, const HANDLE* handles, BOOL all, DWORD timeout) {
      ++waits_and_clock_reads;
      return ::WaitForMultipleObjects(count, handles, all, timeout);
    };
    win32.WaitForSingleObject = [](HANDLE handle, DWORD timeout) {
      ++waits_and_clock_reads;
      return ::WaitForSingleObject(handle, timeout);
    };
    win32.GetTickCount64 = [] {
      ++waits_and_clock_reads;
      return ::GetTickCount64();
    };
  }
  void TearDown() override {
    ServedSession::TearDown();
    kit_win32 = saved_kit_;
    win32 = saved_;
  }

 private:
  KitCalls saved_kit_;
  Win32Calls saved_;
};

TEST_F(CountedWaits, IdleServerWaitsOnEventsAndMakesNoCallUntilAClientComes) {
  StartServing();
  std::wstring reply;
  ASSERT_TRUE(Call(L"\"/COMMAND:1\"", reply));
  // Until every instance has reached its wait for the next client: no call
  // for a while, however busy the machine (bounded).
  int before = -1;
  for (int look = 0; look < 30 && before != waits_and_clock_reads; ++look) {
    before = waits_and_clock_reads;
    Sleep(kQuietLookMs);
  }
  Sleep(500);
  EXPECT_EQ(before, waits_and_clock_reads.load()) << "the idle server woke up";
  ASSERT_TRUE(Call(L"\"/COMMAND:2\"", reply));
  EXPECT_EQ(L"2", reply);
}

std::atomic<int> client_process_id_reads{0};

class CountedClientIds : public ServedSession {
 protected:
  void SetUp() override {
    saved_ = kit_win32;
    kit_win32.GetNamedPipeClientProcessId = [](HANDLE pipe, PULONG id) {
      ++client_process_id_reads;
      return ::GetNamedPipeClientProcessId(pipe, id);
    };
  }
  void TearDown() override {
    ServedSession::TearDown();
    kit_win32 = saved_;
  }

 private:
  KitCalls saved_;
};

TEST_F(CountedClientIds, ClientsProcessIdIsReadOnlyWhenTheHandlerAsksForIt) {
  StartServing();
  std::wstring reply;
  ASSERT_TRUE(Call(L"\"/COMMAND:4\"", reply));
  EXPECT_EQ(0, client_process_id_reads.load());
  ASSERT_TRUE(Call(L"\"/COMMAND:PID\"", reply));
  EXPECT_EQ(std::to_wstring(GetCurrentProcessId()), reply);
  EXPECT_EQ(1, client_process_id_reads.load());
}

// A client of session that has sent its request and read the reply, and
// keeps its end open until it is destroyed.
class HeldClient {
 public:
  HeldClient(const std::wstring& session, const std::wstring& text) {
    pipe_ = UniqueHandle(CreateFileW(SessionPipeName(session).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
    DWORD mode = PIPE_READMODE_MESSAGE;
    const std::string message = RequestMessage(text);
    DWORD bytes = 0;
    if (!pipe_ || !SetNamedPipeHandleState(pipe_.Get(), &mode, nullptr, nullptr) ||
        !WriteFile(pipe_.Get(), message.data(), static_cast<DWORD>(message.size()), &bytes, nullptr)) {
      return;
    }
    wchar_t reply[16] = {};
    if (ReadFile(pipe_.Get(), reply, sizeof(reply) - sizeof(wchar_t), &bytes, nullptr)) reply_ = reply;
  }
  const std::wstring& Reply() const { return reply_; }
  void Close() { pipe_.Reset(); }

 private:
  UniqueHandle pipe_;
  std::wstring reply_;
};

TEST(ReferenceServerOnTheKit, ClientArrivingWhileTheServerEndsAfterExitGetsAReply) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(L"vqPipeServer.exe", L"vqPipeServer.exe"));
  ASSERT_TRUE(folder.CopyFromBuild(L"vqPipeClient.exe", L"vqPipeClient.exe"));
  const std::wstring session = UniqueSession(L"KITEND");
  StartedProcess server = StartWithCommandLine(folder.File(L"vqPipeServer.exe"),
                                               L"\"/SESSION_ID:" + session + L"\"", folder.Path());
  ASSERT_TRUE(server);
  std::wstring reply;
  const ULONGLONG start = GetTickCount64();
  while (!CallSessionPipe(session, RequestMessage(L"\"/COMMAND:NO_OP\""), reply) &&
         GetTickCount64() - start < kPipeWaitMs) {
    Sleep(10);
  }
  ASSERT_EQ(L"0", reply);
  // EXIT is answered, and its client keeps its end open: the server ends
  // once that client has gone. A vqPipeClient that comes meanwhile is
  // served by it.
  HeldClient exit(session, L"\"/COMMAND:EXIT\"");
  ASSERT_EQ(L"0", exit.Reply());
  EXPECT_EQ(server.info.process_id,
            RunClient(folder, L"/SESSION_ID:" + session + L" /COMMAND:GET_PROCESS_ID", folder.Path()));
  exit.Close();
  EXPECT_EQ(0u, WaitForExit(server, kServeEndMs));
}

}  // namespace

// The server kit's event hook, seen from a hook that records what it is told:
// a client served, a client dropped and why, and why Serve ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "errors/pipe_error.h"
#include "platform/win32/unique_handle.h"
#include "served_session_win32.h"
#include "server_kit/win32/session_server_win32.h"
#include "tests/wine/support/pipe_call_win32.h"

using vq::DropReason;
using vq::EndReason;
using vq::ServerEvent;
using vq::ServerEventHook;
using vq::ServerEventKind;
using vq::SessionServer;
using vq::SessionServerSettings;

namespace {

// Keeps every event it is told, in order; waits, bounded, for one of a kind.
class RecordingHook : public ServerEventHook {
 public:
  // Stores a copy of the event, and in client_given_ at the same index whether a client came with
  // it, because the pointer itself can't be kept. It can run on the server's threads while the
  // test reads, hence the lock.
  void OnServerEvent(const ServerEvent& event) override {
    {
      const std::lock_guard<std::mutex> guard(lock_);
      ServerEvent kept = event;
      kept.client = nullptr;  // valid only during the call
      client_given_.push_back(event.client != nullptr);
      events_.push_back(kept);
    }
    // Notified after the lock is released, so that a woken waiter doesn't run straight into a
    // mutex that is still held.
    told_.notify_all();
  }

  // The first event of kind, after waiting for it at most kPipeWaitMs.
  bool WaitFor(ServerEventKind kind, ServerEvent& found) {
    std::unique_lock<std::mutex> guard(lock_);
    // The condition is checked under the lock before the first wait, so an event recorded before
    // this call is found too. The scan starts at the oldest event and removes none: asking twice
    // for one kind gives the same event.
    return told_.wait_for(guard, std::chrono::milliseconds(kPipeWaitMs), [&] {
      for (const ServerEvent& event : events_) {
        if (event.kind == kind) {
          found = event;
          return true;
        }
      }
      return false;
    });
  }

  std::vector<ServerEventKind> Kinds() {
    const std::lock_guard<std::mutex> guard(lock_);
    std::vector<ServerEventKind> kinds;
    for (const ServerEvent& event : events_) kinds.push_back(event.kind);
    return kinds;
  }

  std::vector<bool> ClientGiven() {
    const std::lock_guard<std::mutex> guard(lock_);
    return client_given_;
  }

 private:
  std::mutex lock_;
  std::condition_variable told_;
  std::vector<ServerEvent> events_;
  std::vector<bool> client_given_;
};

class ServerEvents : public ServedSession {
 protected:
  // Takes the settings by value, so the hook can be added without changing the caller's object.
  void StartWithHook(SessionServerSettings settings = SessionServerSettings()) {
    settings.events = &hook_;
    StartServing(settings);
  }

  UniqueHandle Connect() const {
    return UniqueHandle(
        CreateFileW(Pipe().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  }

  // Outlives its use by the server: TearDown joins the serving thread before the fixture's members
  // are destroyed.
  RecordingHook hook_;
};

using Kind = ServerEventKind;

TEST_F(ServerEvents, AClientThatSendsNothingIsToldAsDroppedForNoRequestInTime) {
  SessionServerSettings settings;
  settings.request_read_ms = 200;
  StartWithHook(settings);
  // The handle stays open to the end of the test; closing it early would turn the expected drop
  // into a hang-up.
  const UniqueHandle silent = Connect();
  ASSERT_TRUE(silent) << GetLastError();
  ServerEvent dropped;
  ASSERT_TRUE(hook_.WaitFor(Kind::kClientDropped, dropped));
  EXPECT_EQ(DropReason::kNoRequestInTime, dropped.drop);
  EXPECT_EQ(0u, dropped.system_error);
  // The exact list also shows that no kRequestRead was told between the two events.
  EXPECT_EQ((std::vector<Kind>{Kind::kClientAccepted, Kind::kClientDropped}), hook_.Kinds());
  EXPECT_EQ((std::vector<bool>{true, true}), hook_.ClientGiven());
}

TEST_F(ServerEvents, AClientThatHangsUpBeforeItsRequestIsToldAsDroppedForHangingUp) {
  StartWithHook();
  {
    const UniqueHandle gone = Connect();
    ASSERT_TRUE(gone) << GetLastError();
    ServerEvent accepted;
    // The client may hang up only after it was accepted; the handle closes at the end of this
    // block.
    ASSERT_TRUE(hook_.WaitFor(Kind::kClientAccepted, accepted));
  }
  ServerEvent dropped;
  ASSERT_TRUE(hook_.WaitFor(Kind::kClientDropped, dropped));
  EXPECT_EQ(DropReason::kHungUp, dropped.drop);
}

TEST_F(ServerEvents, AServedClientIsToldAcceptedReadAndRepliedAndTheStopAsTheEnd) {
  StartWithHook();
  std::wstring reply;
  ASSERT_TRUE(Call(L"\"/COMMAND:7\"", reply));
  ServerEvent read;
  ASSERT_TRUE(hook_.WaitFor(Kind::kRequestRead, read));
  // The size is that of the whole message, not of the 12 characters of text in it.
  EXPECT_EQ(67062u, read.message_size);
  ServerEvent written;
  // Waiting for this event before Stop keeps the order of the list below fixed, whether or not the
  // client has its reply before the hook is told.
  ASSERT_TRUE(hook_.WaitFor(Kind::kReplyWritten, written));
  EXPECT_EQ(7, written.reply);
  EXPECT_EQ(read.instance, written.instance);
  server_->Stop();
  EXPECT_EQ(0, WaitForServeEnd());
  ServerEvent end;
  ASSERT_TRUE(hook_.WaitFor(Kind::kEndBegun, end));
  EXPECT_EQ(EndReason::kStopped, end.end);
  EXPECT_EQ(
      (std::vector<Kind>{Kind::kClientAccepted, Kind::kRequestRead, Kind::kReplyWritten, Kind::kEndBegun}),
      hook_.Kinds());
}

// No client connects here, so the 100 ms run out without any request having been served.
TEST_F(ServerEvents, TheIdleEndIsToldWithItsReason) {
  SessionServerSettings settings;
  settings.idle_ms = 100;
  StartWithHook(settings);
  EXPECT_EQ(0, WaitForServeEnd());
  ServerEvent end;
  ASSERT_TRUE(hook_.WaitFor(Kind::kEndBegun, end));
  EXPECT_EQ(EndReason::kIdle, end.end);
}

// Serve is called on the test's own thread, as a refusal returns without serving. For the same
// reason the second server can borrow a handler that refers to the first.
TEST(ServerEventsOfServe, EveryRefusalOfServeIsToldWithItsReason) {
  RecordingHook hook;
  SessionServerSettings refused;
  refused.instances = 0;
  refused.events = &hook;
  SessionServer server(refused);
  NumberHandler handler(server);
  EXPECT_EQ(kErrorFatal, server.Serve(FreshSession(), handler));
  ServerEvent end;
  ASSERT_TRUE(hook.WaitFor(ServerEventKind::kEndBegun, end));
  EXPECT_EQ(EndReason::kSettingsRefused, end.end);

  // A second hook is needed because WaitFor gives the first event of a kind: in the old one it
  // would find kSettingsRefused again.
  RecordingHook unusable_hook;
  SessionServerSettings settings;
  settings.events = &unusable_hook;
  SessionServer unusable(settings);
  EXPECT_EQ(kErrorPipeNameEmpty, unusable.Serve(u"A\\B", handler));
  ASSERT_TRUE(unusable_hook.WaitFor(ServerEventKind::kEndBegun, end));
  EXPECT_EQ(EndReason::kUnusableSession, end.end);
}

TEST_F(ServerEvents, ASecondServerOfTheSessionIsToldThatItsPipeWasNotCreatedWithTheSystemsCode) {
  // The first server gets no hook, so what the hook below records comes from the second alone.
  StartServing();
  // With every instance already created by the first server, the second can't add one of its own.
  ASSERT_TRUE(WaitForPipeInstances(Wide(session_), SessionServerSettings().instances, kPipeWaitMs));
  RecordingHook hook;
  SessionServerSettings settings;
  settings.events = &hook;
  settings.idle_ms = 1000;  // should it serve after all, its end comes soon
  SessionServer second(settings);
  NumberHandler handler(second);
  EXPECT_EQ(kErrorFailedToConnectToPipe, second.Serve(session_, handler));
  ServerEvent end;
  ASSERT_TRUE(hook.WaitFor(ServerEventKind::kEndBegun, end));
  EXPECT_EQ(EndReason::kPipeNotCreated, end.end);
  EXPECT_NE(0u, end.system_error);
}

// A hook that throws changes nothing of what the clients get.
class ThrowingHook : public ServerEventHook {
 public:
  void OnServerEvent(const ServerEvent&) override { throw std::runtime_error("the hook's own failure"); }
};

TEST_F(ServerEvents, AHookThatThrowsChangesNothingOfTheService) {
  static ThrowingHook throwing;  // outlives the Serve that TearDown ends
  SessionServerSettings settings;
  settings.events = &throwing;
  StartServing(settings);
  std::wstring reply;
  ASSERT_TRUE(Call(L"\"/COMMAND:9\"", reply));
  // Serving this call tells the hook of its events, and each of those calls throws; the client
  // must still read its number.
  EXPECT_EQ(L"9", reply);
}

}  // namespace

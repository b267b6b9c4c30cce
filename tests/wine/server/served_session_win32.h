#pragma once

// A SessionServer of the kit serving in this test process, and a handler
// that answers with numbers, for the kit's tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "server_kit/win32/session_server_win32.h"

inline constexpr DWORD kServeEndMs = 10000;
inline constexpr DWORD kPipeWaitMs = 5000;
// How long a handler that has stopped its server goes on at most.
inline constexpr DWORD kStopAndBlockMs = 2000;

std::wstring Wide(const std::u16string& text);

// A session of this test process that no earlier test of it used.
std::u16string FreshSession();

// Answers with the number in /COMMAND: and remembers what it saw. "EXIT"
// stops the server, "THROW" throws, "PID" answers the client's process id,
// "BLOCK" waits, bounded, for Release and answers 5, and "STOP_AND_BLOCK"
// stops the server first, then does what "BLOCK" does, for at most
// kStopAndBlockMs.
class NumberHandler : public vq::RequestHandler {
 public:
  explicit NumberHandler(vq::SessionServer& server) : server_(server) {}

  int32_t Handle(const vq::Request& request) override;
  int32_t Refuse(const vq::Request& request, const vq::ReadOutcome& outcome) override;

  // Bounded: true when a BLOCK or STOP_AND_BLOCK call waits.
  bool WaitUntilBlocked() { return WaitForSingleObject(blocked_.Get(), kPipeWaitMs) == WAIT_OBJECT_0; }
  void Release() { SetEvent(released_.Get()); }

  int Handled();
  std::vector<std::u16string> Commands();

  // What the last refusal was given.
  std::atomic<vq::RequestFault> last_refusal_{vq::RequestFault::kNone};
  std::atomic<std::size_t> last_refusal_position_{0};
  std::atomic<std::size_t> last_refusal_message_size_{0};
  std::atomic<bool> last_refusal_message_intact_{false};  // its bytes as sent

 private:
  vq::SessionServer& server_;
  std::mutex lock_;
  int handled_ = 0;
  std::vector<std::u16string> commands_;
  UniqueHandle blocked_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  UniqueHandle released_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// A SessionServer serving on a thread of its own for the test's session.
class ServedSession : public testing::Test {
 protected:
  // Starts Serve and waits, bounded, for the pipe.
  void StartServing(const vq::SessionServerSettings& settings = vq::SessionServerSettings());
  // Waits, bounded, for Serve to return; its result, or 1 when it did not.
  int32_t WaitForServeEnd(DWORD timeout_ms = kServeEndMs);
  void TearDown() override;

  std::wstring Pipe() const { return L"\\\\.\\pipe\\" + Wide(session_); }
  bool Call(const std::wstring& text, std::wstring& reply);

  const std::u16string session_ = FreshSession();
  std::unique_ptr<vq::SessionServer> server_;
  std::unique_ptr<NumberHandler> handler_;
  std::thread serving_;
  std::atomic<int32_t> result_{1};
  std::atomic<bool> ended_{false};
};

#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/win32/unique_handle.h"
#include "server_kit/win32/session_server_win32.h"
#include "tests/wine/support/wine_version_win32.h"

// windows_facts' rows: each test checks one fact about the system that the
// design depends on, on the machine it runs on, and ends with ReportFact.

struct Fact {
  // The fact as it holds on Windows, as the report names it.
  const char* statement;
  // Whether Wine shows it as Windows does (as measured with Wine 8).
  bool wine_enforces;
};

struct Observation {
  bool holds = false;
  // What was seen: the numbers and names that tell why.
  std::string seen;
};

// Ends the row: passes, with what was seen as the test's property "seen",
// when the fact holds. Otherwise, under Wine for a fact that Wine does not
// enforce, skips with "not enforced by this system: <seen>"; anywhere else
// fails with "does not hold on this system: <statement>; seen: <seen>".
void ReportFact(const Fact& fact, const Observation& observation);

// Prints, after the last test, one line per row of the suite WindowsFacts:
// "holds", "DOES NOT HOLD" or "not enforced by this system", and what was seen.
class FactTable : public testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const testing::UnitTest& unit_test) override;
  void OnTestProgramEnd(const testing::UnitTest& unit_test) override;
};

// A name that no other run shares: "VQFACTS", this process's id, and part.
std::wstring UniqueName(const std::wstring& part);

// "\\.\pipe\" and name.
std::wstring PipePath(const std::wstring& name);

// UTF-8 of wide text, for what a row saw.
std::string Narrow(const std::wstring& text);

// The reference of a system error code in a row's text: "error 5".
std::string ErrorText(DWORD error);

// The server kit serving a session on a thread of its own, answering every
// request with kKitReply; ended and joined on destruction.
class KitServer {
 public:
  static constexpr int32_t kKitReply = 7;
  explicit KitServer(const std::wstring& session);
  ~KitServer();
  KitServer(const KitServer&) = delete;
  KitServer& operator=(const KitServer&) = delete;

  // True once its pipe exists (waited for up to 5 s).
  bool Serving() const { return serving_; }
  const std::wstring& Pipe() const { return pipe_; }

 private:
  class Handler : public vq::RequestHandler {
   public:
    int32_t Handle(const vq::Request&) override { return kKitReply; }
  };
  Handler handler_;
  vq::SessionServer server_;
  std::wstring pipe_;
  std::thread thread_;
  bool serving_ = false;
};

// Runs work on a thread of its own and waits for it with a bound: a row
// that finds the system behaving otherwise must still end. (std::async
// would need the C++ run-time's call_once, whose thread-local state GCC's
// and clang's MinGW builds keep differently.)
class BoundedThread {
 public:
  explicit BoundedThread(std::function<void()> work);
  // Joins the thread, however long it still takes.
  ~BoundedThread();
  BoundedThread(const BoundedThread&) = delete;
  BoundedThread& operator=(const BoundedThread&) = delete;

  // True when the work ended within timeout_ms.
  bool Ended(DWORD timeout_ms) const;

 private:
  UniqueHandle done_;
  std::thread thread_;
};

// Opens the pipe as a client with access (SECURITY_SQOS_PRESENT |
// SECURITY_IDENTIFICATION, as the client does); INVALID_HANDLE_VALUE with
// the error in GetLastError when it cannot.
HANDLE OpenPipeAsClient(const std::wstring& pipe, DWORD access);

#pragma once

#include <windows.h>

#include <string>

#include "bench/timed_run_win32.h"

// A server kept warm for a benchmark: started once with the command line a
// client would give it, waited for until it answers a NO_OP request, and
// asked to EXIT (or terminated) when this object goes.
class WarmServer {
 public:
  WarmServer(std::wstring program, std::wstring session)
      : program_(std::move(program)), session_(std::move(session)) {}
  ~WarmServer();
  WarmServer(const WarmServer&) = delete;
  WarmServer& operator=(const WarmServer&) = delete;

  // Starts the server with the quoted /SESSION_ID: token followed by
  // more_tokens; false when it does not answer within 20 s.
  bool Start(const std::wstring& more_tokens = std::wstring());
  const std::wstring& Session() const { return session_; }

 private:
  std::wstring program_;
  std::wstring session_;
  Child process_;
};

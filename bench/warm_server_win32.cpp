/*
 * Ties one server process to a WarmServer object: Start launches it and repeats a NO_OP call until
 * the pipe answers, and the destructor sends EXIT, waits, and ends the process by force if it
 * stays.
 */
#include "bench/warm_server_win32.h"

#include <cwchar>

#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/processes_win32.h"

namespace {

constexpr DWORD kServerReadyMs = 20000;
constexpr DWORD kServerEndMs = 10000;
constexpr DWORD kRetryMs = 10;

// Calls the session's pipe with a NO_OP request until the server answers,
// up to timeout_ms. True when it answered 0.
bool WaitForServer(const std::wstring& session, DWORD timeout_ms) {
  const std::string no_op = RequestMessage(L"\"/COMMAND:NO_OP\"");
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    std::wstring reply;
    // The first reply decides: a number other than 0 gives false without another try.
    if (CallSessionPipe(session, no_op, reply)) return std::wcstol(reply.c_str(), nullptr, 10) == 0;
    if (GetTickCount64() - start >= timeout_ms) return false;
    Sleep(kRetryMs);
  }
}

}  // namespace

bool WarmServer::Start(const std::wstring& more_tokens) {
  // more_tokens is appended as it is, so it has to begin with its own space.
  process_ = StartChild(program_, L"\"/SESSION_ID:" + session_ + L"\"" + more_tokens, FolderOf(program_));
  // process_ is kept even when the wait fails, so the destructor still stops that server.
  return process_ && WaitForServer(session_, kServerReadyMs);
}

WarmServer::~WarmServer() {
  if (!process_) return;
  std::wstring reply;
  CallSessionPipe(session_, RequestMessage(L"\"/COMMAND:EXIT\""), reply);
  if (WaitForSingleObject(process_.info.process.Get(), kServerEndMs) != WAIT_OBJECT_0) {
    EndProcess(process_.info.process.Get(), kServerEndMs);
  }
}

#include "bench/warm_server_win32.h"

#include "bench/pipe_message_win32.h"

namespace {
constexpr DWORD kServerReadyMs = 20000;
constexpr DWORD kServerEndMs = 10000;
}  // namespace

bool WarmServer::Start(const std::wstring& more_tokens) {
  process_ = StartChild(program_, L"\"/SESSION_ID:" + session_ + L"\"" + more_tokens);
  return process_ && WaitForServer(session_, kServerReadyMs);
}

WarmServer::~WarmServer() {
  if (!process_) return;
  long reply = -1;
  CallSessionPipe(session_, RequestMessage(L"\"/COMMAND:EXIT\""), &reply);
  if (WaitForSingleObject(process_.info.process.Get(), kServerEndMs) != WAIT_OBJECT_0) {
    TerminateProcess(process_.info.process.Get(), 1);
    WaitForSingleObject(process_.info.process.Get(), kServerEndMs);
  }
}

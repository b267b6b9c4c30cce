#include "checker/win32/owner_check_win32.h"

#include <windows.h>

#include "checker/owner_judge.h"
#include "platform/win32/pipe_owner_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_calls.h"
#include "protocol/call_schedule.h"

namespace {

// As the client opens it; a busy pipe is waited for once, as the client's
// call does.
UniqueHandle OpenAsClient(const std::wstring& pipe_name) {
  const auto open = [&] {
    return UniqueHandle(win32.CreateFileW(pipe_name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                          OPEN_EXISTING, SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION,
                                          nullptr));
  };
  UniqueHandle pipe = open();
  if (!pipe && win32.GetLastError() == ERROR_PIPE_BUSY &&
      win32.WaitNamedPipeW(pipe_name.c_str(), kCallSchedule.call_timeout_ms)) {
    pipe = open();
  }
  return pipe;
}

}  // namespace

void CheckPipeOwner(const std::wstring& pipe_name, CheckReport& report) {
  PipeOwnerRecord record;
  const UniqueHandle pipe = OpenAsClient(pipe_name);
  record.opened = static_cast<bool>(pipe);
  if (!pipe) {
    record.open_error = win32.GetLastError();
  } else {
    record.owner = QueryPipeOwner(pipe.Get(), AccountNaming::kAll);
    // A system that keeps no owner for the pipe still names the serving
    // process's user.
    if (record.owner.query == AccountQuery::kNone) {
      record.owner = QueryPipeServerUser(pipe.Get(), AccountNaming::kAll);
      record.no_owner_kept = true;
    }
  }
  JudgePipeOwner(record, report);
}

#include "checker/win32/owner_check_win32.h"

#include <windows.h>

#include "checker/check_rules.h"
#include "checker/win32/check_helpers_win32.h"
#include "checker/win32/server_probe_win32.h"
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

const char* KindName(AccountKind kind) {
  switch (kind) {
    case AccountKind::kOwnUser:
      return "the account that started the server";
    case AccountKind::kLocalSystem:
      return "LocalSystem";
    case AccountKind::kAdministrators:
      return "the Administrators group";
    case AccountKind::kOther:
      return "another account";
  }
  return "another account";
}

}  // namespace

void CheckPipeOwner(const std::wstring& pipe_name, CheckReport& report) {
  const UniqueHandle pipe = OpenAsClient(pipe_name);
  if (!pipe) {
    report.Fail(kRulePipeOwner, "a pipe that a client can open", "error " + Decimal(win32.GetLastError()),
                "let the server's own user open the pipe for reading and writing");
    return;
  }
  PipeAccount owner = QueryPipeOwner(pipe.Get(), AccountNaming::kAll);
  std::string whose = "owner";
  // A system that keeps no owner for the pipe (Wine, for one created without
  // a security descriptor) still names the serving process's user, which the
  // client then judges instead.
  if (owner.query == AccountQuery::kNone) {
    owner = QueryPipeServerUser(pipe.Get(), AccountNaming::kAll);
    whose = "the system keeps no owner for the pipe; the serving process's user";
  }
  if (owner.query != AccountQuery::kFound) {
    report.Fail(
        kRulePipeOwner, "an owner the client can read",
        whose + " could not be read: error " + Decimal(owner.error),
        "let the server's own user read the pipe's owner (READ_CONTROL, which GENERIC_READ includes)");
    return;
  }
  const std::string seen = whose + " " + Utf8(owner.name) + " (" + KindName(owner.kind) + ")";
  // An administrator's elevated token makes the Administrators group the
  // owner of what it creates; the client accepts that owner too.
  if (owner.kind == AccountKind::kOwnUser || owner.kind == AccountKind::kAdministrators) {
    report.Pass(kRulePipeOwner, seen);
    return;
  }
  report.Fail(kRulePipeOwner, "the account that started the server", seen,
              "give the pipe the server's own user as its owner (the system's default on Windows, or name "
              "it in the security descriptor) and run the server as its clients' user, or as LocalSystem to "
              "serve several users: a client refuses a pipe of another account before it sends its request");
}

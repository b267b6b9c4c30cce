#include "client/win32/client_platform_win32.h"

#include <windows.h>

#include "client/win32/client_calls_win32.h"
#include "platform/win32/pipe_owner_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

namespace {

// CallNamedPipeW would open at the default impersonation level, letting
// whatever process serves the name (even one that created the pipe before
// the real server) act as the client's caller.
UniqueHandle OpenPipe(const wchar_t* name) {
  return UniqueHandle(win32.CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
}

PipeCallResult FailedWithLastError() { return PipeCallResult{false, win32.GetLastError(), false}; }

// Who serves the opened pipe, as the owner check asks: the owner of its
// security descriptor, which Windows always keeps (the creator's user, or
// the Administrators group for a creator whose token makes that group the
// default owner), and the user of the serving process, asked only where the
// system keeps no owner (Wine, for a pipe created without a descriptor).
class OpenedPipeOwner final : public PipeOwnerSource {
 public:
  explicit OpenedPipeOwner(HANDLE pipe) : pipe_(pipe) {}
  PipeAccount DescriptorOwner() override { return QueryPipeOwner(pipe_, AccountNaming::kOthersOnly); }
  PipeAccount ServerProcessUser() override { return QueryPipeServerUser(pipe_, AccountNaming::kOthersOnly); }

 private:
  HANDLE pipe_;
};

}  // namespace

PipeCallResult Win32ClientPlatform::CallPipe(const char16_t* pipe_name, const void* request,
                                             uint32_t request_bytes, void* reply, uint32_t reply_bytes,
                                             uint32_t timeout_ms, PipeOwnerCheck& owner_check) {
  const wchar_t* name = AsWide(pipe_name);
  UniqueHandle pipe = OpenPipe(name);
  if (!pipe) {
    if (win32.GetLastError() != ERROR_PIPE_BUSY) return FailedWithLastError();
    // As CallNamedPipeW: a wait that runs out reports ERROR_SEM_TIMEOUT, which
    // is what WaitNamedPipeW itself leaves behind.
    if (!win32.WaitNamedPipeW(name, timeout_ms)) return FailedWithLastError();
    pipe = OpenPipe(name);
    if (!pipe) return FailedWithLastError();
  }
  // Nothing reaches a pipe whose server the client does not trust.
  OpenedPipeOwner owner(pipe.Get());
  if (!owner_check.Admit(owner)) return PipeCallResult{false, 0, true};
  DWORD mode = PIPE_READMODE_MESSAGE;
  if (!win32.SetNamedPipeHandleState(pipe.Get(), &mode, nullptr, nullptr)) return FailedWithLastError();
  DWORD bytes_read = 0;
  // TransactNamedPipe only reads the request, whatever its parameter type says.
  if (!client_win32.TransactNamedPipe(pipe.Get(), const_cast<void*>(request), request_bytes, reply,
                                      reply_bytes, &bytes_read, nullptr)) {
    return FailedWithLastError();
  }
  return PipeCallResult{true, 0, false};
}

void Win32ClientPlatform::WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) {
  // Whatever the wait gives, the next call tells.
  win32.WaitNamedPipeW(AsWide(pipe_name), timeout_ms);
}

#include "tests/wine/support/squatted_pipe_win32.h"

// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

namespace {
constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kBoundMs = 10000;
}  // namespace

SquattedPipe::SquattedPipe(const std::wstring& pipe, PSID owner)
    : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  SECURITY_DESCRIPTOR descriptor{};
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  SetSecurityDescriptorOwner(&descriptor, owner, FALSE);
  // No DACL: every account may open it, as a squatter would make it.
  SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), &descriptor, FALSE};
  pipe_ = UniqueHandle(CreateNamedPipeW(
      pipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
      PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, kMessageBytes, kMessageBytes, 0,
      &attributes));
  error_ = pipe_ ? 0 : GetLastError();
}

std::string SquattedPipe::OwnerKept() const {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD read = GetSecurityInfo(pipe_.Get(), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                     nullptr, nullptr, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) return "an owner that cannot be read (error " + std::to_string(read) + ")";
  const std::string text = SidText(owner);
  LocalFree(descriptor);
  return text;
}

bool SquattedPipe::RequestCame() {
  DWORD bytes = 0;
  if (!Wait(ConnectNamedPipe(pipe_.Get(), Overlapped()), bytes) && GetLastError() != ERROR_PIPE_CONNECTED) {
    return false;
  }
  std::vector<char> request(kMessageBytes + 1);
  if (!Wait(ReadFile(pipe_.Get(), request.data(), static_cast<DWORD>(request.size()), nullptr, Overlapped()),
            bytes)) {
    return false;
  }
  static const wchar_t kReply[] = L"0";
  Wait(WriteFile(pipe_.Get(), kReply, sizeof(kReply), nullptr, Overlapped()), bytes);
  return true;
}

OVERLAPPED* SquattedPipe::Overlapped() {
  overlapped_ = OVERLAPPED{};
  overlapped_.hEvent = event_.Get();
  ResetEvent(event_.Get());
  return &overlapped_;
}

bool SquattedPipe::Wait(BOOL started, DWORD& bytes) {
  if (started) return GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, TRUE) != FALSE;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  if (WaitForSingleObject(event_.Get(), kBoundMs) != WAIT_OBJECT_0) {
    CancelIoEx(pipe_.Get(), &overlapped_);
    GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, TRUE);
    return false;
  }
  return GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, FALSE) != FALSE;
}

std::vector<unsigned char> WellKnownSid(WELL_KNOWN_SID_TYPE type) {
  std::vector<unsigned char> sid(SECURITY_MAX_SID_SIZE);
  DWORD size = SECURITY_MAX_SID_SIZE;
  if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

std::string SidText(PSID sid) {
  if (sid == nullptr) return "no owner";
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "a SID without text";
  std::string narrow;
  for (const wchar_t* unit = text; *unit != L'\0'; ++unit) narrow += static_cast<char>(*unit);
  LocalFree(text);
  return narrow;
}

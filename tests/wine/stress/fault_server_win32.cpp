// A stand-in for vqPipeServer.exe that misbehaves on request: the value of
// /COMMAND: in the request chooses a reply that is too long, one that is no
// number, a hang-up without any reply, or no reply at all until the process
// is killed (stress_records.h). It serves one client at a time on its own
// thread, with the next instance of the pipe already waiting, so that a
// client arriving between two others never finds the pipe missing. Every
// start and every request read is recorded beside the executable.
#include <windows.h>

#include <string>
#include <vector>

#include "options/command_line.h"
#include "options/option_lookup.h"
#include "options/option_store.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "protocol/keywords.h"
#include "protocol/session.h"
#include "record_file_win32.h"
#include "stress_records.h"

namespace {

constexpr DWORD kMessageBytes = 67062;

DWORD WINAPI EndAfterLifetime(void*) {
  Sleep(kFaultServerLifetimeMs);
  ExitProcess(0);
}

HANDLE CreateInstance(const std::wstring& pipe_name, bool first) {
  return CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                          kMessageBytes, kMessageBytes, 0, nullptr);
}

// The value of the quoted /COMMAND: token of the request text.
std::wstring CommandOf(const std::vector<wchar_t>& request) {
  const std::wstring text(request.data());
  const std::wstring keyword = L"\"/COMMAND:";
  const std::size_t start = text.find(keyword);
  if (start == std::wstring::npos) return std::wstring();
  const std::size_t value = start + keyword.size();
  const std::size_t end = text.find(L'"', value);
  return text.substr(value, end == std::wstring::npos ? std::wstring::npos : end - value);
}

std::wstring ReplyTo(const std::wstring& command) {
  if (command == kFaultCommandLongReply) return std::wstring(kFaultLongReplyUnits, L'1');
  if (command == kFaultCommandNoDigits) return std::wstring(L"no digits here", 15);
  if (command == kFaultCommandNegative) return std::to_wstring(kFaultNegativeReply) + L'\0';
  return std::to_wstring(kFaultServedReply) + L'\0';
}

void Serve(const UniqueHandle& pipe, const std::wstring& directory) {
  // One unit more than the message can hold: the text is always terminated.
  std::vector<wchar_t> request(kMessageBytes / sizeof(wchar_t) + 1, L'\0');
  DWORD read = 0;
  if (!ReadFile(pipe.Get(), request.data(), kMessageBytes, &read, nullptr)) return;
  AppendNumberLine(directory + kFaultRequestsFile, GetCurrentProcessId());

  const std::wstring command = CommandOf(request);
  if (command == kFaultCommandHold) {
    Sleep(kFaultServerLifetimeMs);
    return;
  }
  if (command == kFaultCommandHangUp) {
    DisconnectNamedPipe(pipe.Get());
    return;
  }
  const std::wstring reply = ReplyTo(command);
  DWORD written = 0;
  WriteFile(pipe.Get(), reply.data(), static_cast<DWORD>(reply.size() * sizeof(wchar_t)), &written, nullptr);
  // Disconnecting would discard a reply not yet read: wait for the client to
  // close its end, which ends this read.
  while (ReadFile(pipe.Get(), request.data(), kMessageBytes, &read, nullptr) ||
         GetLastError() == ERROR_MORE_DATA) {
  }
  DisconnectNamedPipe(pipe.Get());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring directory = ModuleDirectory(nullptr);
  AppendNumberLine(directory + kFaultStartsFile, GetCurrentProcessId());
  UniqueHandle watchdog(CreateThread(nullptr, 0, &EndAfterLifetime, nullptr, 0, nullptr));
  if (!watchdog) return 1;

  OptionStore options;
  ParseCommandLine(options);
  std::u16string session;
  GetSessionId(options, session);
  const std::wstring pipe_name = AsWide(MakePipeName(session).c_str());
  UniqueHandle waiting(CreateInstance(pipe_name, true));
  if (!waiting) return 1;
  for (;;) {
    if (!ConnectNamedPipe(waiting.Get(), nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      waiting = UniqueHandle(CreateInstance(pipe_name, false));
      if (!waiting) return 1;
      continue;
    }
    UniqueHandle serving = std::move(waiting);
    waiting = UniqueHandle(CreateInstance(pipe_name, false));
    Serve(serving, directory);
    if (!waiting) return 1;
  }
}

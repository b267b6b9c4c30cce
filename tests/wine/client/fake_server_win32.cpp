// A test stand-in for vqPipeServer.exe, built several times with different
// behaviour (see CMakeLists.txt):
//   FAKE_PIPE_DELAY_MS   0: serve at once; > 0: create the pipe that much later;
//                        -1: never create it
//   FAKE_ENDS_AT_ONCE    1: end right after recording the start
//   FAKE_HOLD_MS         how long each request is held before its reply, at
//                        most: the test can end the holds sooner (fake_records.h)
// Every start is recorded beside the executable (fake_records.h); the
// requests it serves are recorded and answered with kFakeServerReply.
#include <windows.h>

#include <string>

#include "fake_records.h"
#include "platform/win32/unique_handle.h"
#include "protocol/keywords.h"
#include "record_file_win32.h"
#include "server_kit/win32/session_server_win32.h"

using vq::FindServerOption;
using vq::kSessionIdKeyword;
using vq::ReadOutcome;
using vq::ReadProcessCommandLine;
using vq::Request;
using vq::RequestHandler;
using vq::ServerOptions;
using vq::SessionServer;
using vq::SessionServerSettings;

#ifndef FAKE_PIPE_DELAY_MS
#error "FAKE_PIPE_DELAY_MS selects the behaviour"
#endif
#ifndef FAKE_ENDS_AT_ONCE
#define FAKE_ENDS_AT_ONCE 0
#endif
#ifndef FAKE_HOLD_MS
#define FAKE_HOLD_MS 0
#endif

namespace {

// Short enough that a test server left behind goes away by itself soon.
constexpr DWORD kIdleMs = 20000;

// Set: the holds end (fake_records.h).
UniqueHandle hold_release;

void Hold() {
  if (hold_release) {
    WaitForSingleObject(hold_release.Get(), FAKE_HOLD_MS);
  } else {
    Sleep(FAKE_HOLD_MS);
  }
}

unsigned long long Ticks() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<unsigned long long>(now.QuadPart);
}

void WriteText(const std::wstring& path, const std::wstring& text) {
  WriteWholeFile(path, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)));
}

void RecordStart(const std::wstring& directory) {
  AppendNumberLine(directory + kServerStartsFile, GetCurrentProcessId());
  WriteText(directory + kServerCommandLineFile, GetCommandLineW());

  std::wstring current(GetCurrentDirectoryW(0, nullptr), L'\0');
  current.resize(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()));
  WriteText(directory + kServerDirectoryFile, current);

  std::wstring module(32768, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  WriteText(directory + kServerModuleFile, module);
}

// Records and answers every message alike, whether or not it reads as a request.
class RecordingHandler : public RequestHandler {
 public:
  explicit RecordingHandler(std::wstring directory) : directory_(std::move(directory)) {}

  int32_t Handle(const Request& request) override {
    const unsigned long long begin = Ticks();
    WriteWholeFile(directory_ + kServerRequestFile, request.message,
                   static_cast<DWORD>(request.message_size));
    if (FAKE_HOLD_MS > 0) Hold();
    const std::string line = std::to_string(begin) + " " + std::to_string(Ticks()) + "\r\n";
    AppendToFile(directory_ + kServerTransactionsFile, line.data(), static_cast<DWORD>(line.size()));
    return kFakeServerReply;
  }
  int32_t Refuse(const Request& request, const ReadOutcome&) override { return Handle(request); }

 private:
  std::wstring directory_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring directory = ModuleDirectory(nullptr);
  RecordStart(directory);
  if (FAKE_ENDS_AT_ONCE) return 0;
  if (FAKE_PIPE_DELAY_MS < 0) {
    Sleep(kIdleMs);
    return 0;
  }
  if (FAKE_PIPE_DELAY_MS > 0) Sleep(FAKE_PIPE_DELAY_MS);

  if (FAKE_HOLD_MS > 0)
    hold_release = UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, HoldReleaseEventName(directory).c_str()));
  ServerOptions options;
  ReadProcessCommandLine(options);
  const std::u16string* session = FindServerOption(options, kSessionIdKeyword);
  RecordingHandler handler(directory);
  SessionServerSettings settings;
  settings.idle_ms = kIdleMs;
  SessionServer server(settings);
  return server.Serve(session != nullptr ? *session : std::u16string(), handler) == 0 ? 0 : 1;
}

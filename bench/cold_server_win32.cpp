// A stand-in for vqPipeServer.exe that needs BENCH_PIPE_DELAY_MS before it
// creates its pipe, as a server busy with its own start would. It answers as
// the reference server does and ends after its first reply, so every client
// run of the cold-start benchmark meets a server that is not there yet.
// Just before it creates the pipe it leaves the time (QueryPerformanceCounter)
// beside itself in pipe-created-<session>.txt, for the driver to read.
#include <windows.h>

#include <string>

#include "protocol/keywords.h"
#include "reference/server/server_reply.h"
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

#ifndef BENCH_PIPE_DELAY_MS
#error "BENCH_PIPE_DELAY_MS gives the milliseconds before the pipe is created"
#endif

namespace {

// A server left behind by an aborted run goes away by itself soon.
constexpr DWORD kIdleMs = 10000;

class FirstReplyEnds : public RequestHandler {
 public:
  explicit FirstReplyEnds(SessionServer& server) : server_(server) {}
  int32_t Handle(const Request& request) override {
    server_.Stop();
    return AnswerRequest(request, GetCurrentProcessId()).code;
  }
  int32_t Refuse(const Request&, const ReadOutcome&) override {
    server_.Stop();
    return kReplyUnreadableRequest;
  }

 private:
  SessionServer& server_;
};

// Best effort: without the file the driver only lacks that one figure.
void RecordPipeCreation(const std::u16string& session) {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"pipe-created-" +
         std::wstring(session.begin(), session.end()) + L".txt";
  const std::string text = std::to_string(now.QuadPart);
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(file);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (BENCH_PIPE_DELAY_MS > 0) Sleep(BENCH_PIPE_DELAY_MS);
  ServerOptions options;
  ReadProcessCommandLine(options);
  const std::u16string* found = FindServerOption(options, kSessionIdKeyword);
  const std::u16string session = found != nullptr ? *found : std::u16string();
  RecordPipeCreation(session);
  SessionServerSettings settings;
  settings.idle_ms = kIdleMs;
  SessionServer server(settings);
  FirstReplyEnds handler(server);
  return server.Serve(session, handler) == 0 ? 0 : 1;
}

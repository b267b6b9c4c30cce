// A stand-in for vqPipeServer.exe under load: it answers as the reference
// server does (NO_OP, GET_PROCESS_ID, EXIT, ...) on the same serving side,
// and records its start and every transaction with its session and process
// id beside the executable (stress_records.h), so that a test can tell which
// transactions ran at the same time. Each request is held for kStressHoldMs.
#include <windows.h>

#include <mutex>
#include <string>

#include "protocol/keywords.h"
#include "record_file_win32.h"
#include "reference/server/server_reply.h"
#include "server_kit/win32/session_server_win32.h"
#include "stress_records.h"

using vq::FindServerOption;
using vq::kSessionIdKeyword;
using vq::ReadProcessCommandLine;
using vq::Request;
using vq::RequestHandler;
using vq::ServerOptions;
using vq::SessionServer;
using vq::SessionServerSettings;

namespace {

// A server the test forgot to end goes away by itself soon.
constexpr DWORD kIdleMs = 20000;

unsigned long long Ticks() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<unsigned long long>(now.QuadPart);
}

std::string Narrow(const std::u16string& text) {
  std::string narrow;
  for (char16_t unit : text) narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
  return narrow;
}

void AppendLine(const std::wstring& path, const std::string& line) {
  const std::string whole = line + "\r\n";
  AppendToFile(path, whole.data(), static_cast<DWORD>(whole.size()));
}

std::wstring OwnRecordFile(const std::wstring& directory, const wchar_t* prefix) {
  return directory + prefix + std::to_wstring(GetCurrentProcessId()) + kStressRecordSuffix;
}

class RecordingReferenceHandler : public RequestHandler {
 public:
  RecordingReferenceHandler(SessionServer& server, std::wstring record_file, std::string prefix)
      : server_(server), record_file_(std::move(record_file)), prefix_(std::move(prefix)) {}

  int32_t Handle(const Request& request) override {
    const unsigned long long begin = Ticks();
    const ServerAnswer answer = AnswerRequest(request, GetCurrentProcessId());
    Sleep(kStressHoldMs);
    const std::string line = prefix_ + " " + std::to_string(begin) + " " + std::to_string(Ticks());
    {
      // The instances answer on threads of their own; one line at a time.
      const std::lock_guard<std::mutex> lock(record_lock_);
      AppendLine(record_file_, line);
    }
    if (answer.ends_server) server_.Stop();
    return answer.code;
  }

 private:
  SessionServer& server_;
  std::wstring record_file_;
  std::string prefix_;  // "<session> <pid>"
  std::mutex record_lock_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const std::wstring directory = ModuleDirectory(nullptr);
  ServerOptions options;
  ReadProcessCommandLine(options);
  const std::u16string* found = FindServerOption(options, kSessionIdKeyword);
  const std::u16string session = found != nullptr ? *found : std::u16string();
  AppendLine(OwnRecordFile(directory, kStressStartFilePrefix), Narrow(session));

  SessionServerSettings settings;
  settings.idle_ms = kIdleMs;
  SessionServer server(settings);
  RecordingReferenceHandler handler(server, OwnRecordFile(directory, kStressTransactionsFilePrefix),
                                    Narrow(session) + " " + std::to_string(GetCurrentProcessId()));
  return server.Serve(session, handler) == 0 ? 0 : 1;
}

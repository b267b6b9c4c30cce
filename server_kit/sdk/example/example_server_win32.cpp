// An example vqPipeServer.exe on the server kit, to start a product's server
// from. It answers NO_OP with 0, keeps the language that
// SET_DEFAULT_LANGUAGE:<language> sets, ends after EXIT, and answers every
// other command with -23 ("Unknown start mode"): the product's own work goes
// there. docs/server-contract.md says what the client expects of it; build it
// with the CMakeLists.txt beside it and check it with bin/vqServerCheck.exe.
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/keywords.h"
#include "server_kit/win32/session_server_win32.h"

using vq::FindServerOption;
using vq::kCommandExit;
using vq::kCommandKeyword;
using vq::kCommandNoOp;
using vq::kCommandSetDefaultLanguage;
using vq::kSessionIdKeyword;
using vq::ReadProcessCommandLine;
using vq::Request;
using vq::RequestHandler;
using vq::ServerOptions;
using vq::SessionServer;
using vq::SessionServerSettings;

namespace {

// Codes of the shared error table (docs/exit-codes.md).
constexpr int32_t kFatalError = -2;
constexpr int32_t kPipeNameEmpty = -7;
constexpr int32_t kUnknownStartMode = -23;

class ExampleHandler : public RequestHandler {
 public:
  explicit ExampleHandler(SessionServer& server) : server_(server) {}

  // Called on the pipe's threads, several at a time: what the calls share is
  // guarded.
  int32_t Handle(const Request& request) override {
    const std::u16string* command = request.Find(kCommandKeyword);
    if (command == nullptr) return kFatalError;
    if (*command == kCommandNoOp) return 0;
    if (*command == kCommandExit) {
      server_.Stop();  // the reply to EXIT is still delivered
      return 0;
    }
    const std::u16string_view set_language = kCommandSetDefaultLanguage;
    if (command->compare(0, set_language.size(), set_language) == 0) {
      const std::lock_guard<std::mutex> lock(mutex_);
      language_ = command->substr(set_language.size());
      return 0;
    }
    return kUnknownStartMode;
  }

 private:
  SessionServer& server_;
  std::mutex mutex_;
  std::u16string language_;  // for the product's commands to read
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The client starts the server with its quoted option tokens alone; the
  // session value names the pipe.
  ServerOptions options;
  if (!ReadProcessCommandLine(options).Ok()) return kPipeNameEmpty;
  const std::u16string* session = FindServerOption(options, kSessionIdKeyword);

  SessionServerSettings settings;
  settings.idle_ms = 30000;  // ends by itself after 30 s without a client
  SessionServer server(settings);
  ExampleHandler handler(server);
  // 0 after EXIT or the idle time, -7 for an unusable session value, -11 when
  // another server of the session serves it already: the exit code.
  return server.Serve(session != nullptr ? *session : u"", handler);
}

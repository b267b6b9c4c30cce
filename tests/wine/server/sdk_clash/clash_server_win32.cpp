// A server on the kit, as the SDK's example is, in a program that defines
// the names of clash_names_win32.h for itself.
#include <windows.h>

#include "clash_names_win32.h"
#include "protocol/keywords.h"
#include "server_kit/win32/session_server_win32.h"

namespace {

class Handler : public vq::RequestHandler {
 public:
  explicit Handler(vq::SessionServer& server) : server_(server) {}

  int32_t Handle(const vq::Request& request) override {
    // The server's own Request, inline here too.
    Request own;
    own.number = 2;
    if (own.Find() != 3) return -2;
    const std::u16string* command = request.Find(vq::kCommandKeyword);
    if (command == nullptr) return -2;
    if (*command == vq::kCommandExit) server_.Stop();
    return *command == vq::kCommandGetProcessId ? static_cast<int32_t>(GetCurrentProcessId()) : 0;
  }

 private:
  vq::SessionServer& server_;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  if (CheckOwnNames() != 0) return -2;  // "Fatal error": a name of the server's was the kit's
  vq::ServerOptions options;
  if (!vq::ReadProcessCommandLine(options).Ok()) return -7;
  const std::u16string* session = vq::FindServerOption(options, vq::kSessionIdKeyword);
  vq::SessionServer server;
  Handler handler(server);
  return server.Serve(session != nullptr ? *session : u"", handler);
}

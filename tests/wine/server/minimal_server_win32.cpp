// The smallest vqPipeServer.exe on the server kit, as docs/server-kit.md
// shows it; the checker's tests run vqServerCheck against it.
#include <windows.h>

#include "protocol/keywords.h"
#include "server_kit/win32/session_server_win32.h"

// Everything of the kit is in the namespace vq.
class Handler : public vq::RequestHandler {
 public:
  explicit Handler(vq::SessionServer& server) : server_(server) {}

  // Called on the pipe's threads, several at a time.
  int32_t Handle(const vq::Request& request) override {
    const std::u16string* command = request.Find(vq::kCommandKeyword);
    if (command == nullptr) return -2;  // "Fatal error"
    if (*command == u"NO_OP") return 0;
    if (*command == u"EXIT") {
      server_.Stop();  // the reply is still delivered
      return 0;
    }
    return -23;  // "Unknown start mode": the product's own work goes here
  }

 private:
  vq::SessionServer& server_;
};

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  vq::ServerOptions options;                                 // the quoted tokens that the client passes
  if (!vq::ReadProcessCommandLine(options).Ok()) return -7;  // "Pipe name empty"
  const std::u16string* session = vq::FindServerOption(options, vq::kSessionIdKeyword);
  vq::SessionServer server;  // 4 instances; ends after 60 s without a client
  Handler handler(server);
  return server.Serve(session != nullptr ? *session : u"", handler);  // 0, -7 or -11
}

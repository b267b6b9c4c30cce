// vqPipeServer, the reference server: it does the least that the client's
// contract asks of the product's server, so that the client can be tried and
// tested without the product.
//
// Built on the server kit. Command line: quoted option tokens, as the client
// starts it (anything else names no session); only /SESSION_ID: is used. It
// serves "\\.\pipe\" + the session value upper-cased.
//
// Replies (decimal UTF-16 text), by the request's /COMMAND: value:
//   NO_OP           0
//   GET_PROCESS_ID  the server's process id
//   EXIT            0, and the server ends once the reply has been read
//   a product command word (EXECUTE, SAVE_BOOKMARK, ...)   -26 "Function in module not found"
//   any other word                                         -23 "Unknown start mode"
//   no /COMMAND: token                                     -2  "Fatal error"
//   a message that is no zero-terminated UTF-16 text of quoted option tokens,
//   or longer than 67062 bytes                             -12 "Failed to read pipe"
//
// Exit codes: 0 after EXIT or kIdleMs without a client; -7 ("Pipe name empty")
// when the session value is missing or names no pipe of its own (the
// client's rule: empty, too long, a backslash or a slash in it, a dot or a
// blank at its end); -11 ("Failed to connect to
// pipe") when the pipe cannot be created, above all because another server
// of the same session already serves it.
//
// It tells, through the kit's hook, what goes wrong and why it ends, one line
// per event, as debug output ("vqPipeServer: instance 1: client dropped:
// ..."), which a debugger or a viewer of debug output shows and the system
// otherwise drops. The three events of every client served (accepted,
// request read, reply written) are not written: see DebugOutputLog.
#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "reference/server/server_reply.h"
#include "server_kit/win32/session_server_win32.h"

using vq::DescribeServerEvent;
using vq::FindServerOption;
using vq::kSessionIdKeyword;
using vq::ReadProcessCommandLine;
using vq::Request;
using vq::RequestHandler;
using vq::ServerEvent;
using vq::ServerEventHook;
using vq::ServerEventKind;
using vq::ServerOptions;
using vq::SessionServer;
using vq::SessionServerSettings;

namespace {

// A server that nobody has called for this long ends by itself.
constexpr uint32_t kIdleMs = 60000;

class ReferenceHandler : public RequestHandler {
 public:
  explicit ReferenceHandler(SessionServer& server) : server_(server) {}

  int32_t Handle(const Request& request) override {
    const ServerAnswer answer = AnswerRequest(request, win32.GetCurrentProcessId());
    // The reply to EXIT is still delivered: Stop lets the instance finish.
    if (answer.ends_server) server_.Stop();
    return answer.code;
  }

 private:
  SessionServer& server_;
};

// The kit's events of trouble and of the end, each as a line of debug output.
// A client served as it should be makes no line: a line of debug output costs
// system calls even when nobody listens (under Wine, round trips to the
// wineserver), and the three lines of every call made each call about 8 %
// slower than the kit's own (docs/benchmarks.md).
class DebugOutputLog : public ServerEventHook {
 public:
  void OnServerEvent(const ServerEvent& event) override {
    if (event.kind == ServerEventKind::kClientAccepted || event.kind == ServerEventKind::kRequestRead ||
        event.kind == ServerEventKind::kReplyWritten) {
      return;
    }
    const std::u16string line = u"vqPipeServer: " + DescribeServerEvent(event) + u"\n";
    win32.OutputDebugStringW(AsWide(line.c_str()));
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // A command line that is not the client's quoted tokens names no session.
  ServerOptions options;
  ReadProcessCommandLine(options);
  const std::u16string* session = FindServerOption(options, kSessionIdKeyword);

  DebugOutputLog log;
  SessionServerSettings settings;
  settings.idle_ms = kIdleMs;
  settings.events = &log;
  SessionServer server(settings);
  ReferenceHandler handler(server);
  return server.Serve(session != nullptr ? *session : std::u16string(), handler);
}

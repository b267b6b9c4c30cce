// vqPipeServer, the reference server: it does the least that the client's
// contract asks of the product's server, so that the client can be tried and
// tested without the product.
//
// Command line: quoted option tokens, as the client starts it; only
// /SESSION_ID: is used. It serves "\\.\pipe\" + the session value upper-cased.
//
// Replies (decimal UTF-16 text), by the request's /COMMAND: value:
//   NO_OP           0
//   GET_PROCESS_ID  the server's process id
//   EXIT            0, and the server ends once the reply has been read
//   a product command word (EXECUTE, SAVE_BOOKMARK, ...)   -26 "Function in module not found"
//   any other word                                         -23 "Unknown start mode"
//   no /COMMAND: token                                     -2  "Fatal error"
//   a message that is no zero-terminated UTF-16 text, or longer than 67062 bytes
//                                                          -12 "Failed to read pipe"
//
// Exit codes: 0 after EXIT or kIdleMs without a client; -7 ("Pipe name empty")
// when the session value is missing or would leave the pipe namespace (empty,
// ".", "..", or holding a backslash or a slash); -11 ("Failed to connect to
// pipe") when the pipe cannot be created, above all because another server
// of the same session already serves it.
#include <windows.h>

#include <string>

#include "client/pipe_names.h"
#include "errors/pipe_error.h"
#include "options/command_line.h"
#include "options/keywords.h"
#include "options/option_lookup.h"
#include "options/option_store.h"
#include "platform/win32/wide_text.h"
#include "reference/server/pipe_server_win32.h"
#include "reference/server/server_reply.h"

namespace {

// A server that nobody has called for this long ends by itself.
constexpr DWORD kIdleMs = 60000;

class ReferenceHandler : public PipeRequestHandler {
 public:
  PipeReply Answer(const unsigned char* bytes, std::size_t size) override {
    const ServerAnswer answer = AnswerRequest(bytes, size, GetCurrentProcessId());
    return {ReplyText(answer.code), answer.ends_server};
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  OptionStore options;
  ParseCommandLine(options);
  std::u16string session;
  GetSessionId(options, session);
  if (!IsUsableSessionValue(session)) return kErrorPipeNameEmpty;

  ReferenceHandler handler;
  PipeServerSettings settings;
  settings.idle_ms = kIdleMs;
  const bool served = ServeNamedPipe(kPipeNamePrefix + session, handler, settings);
  return served ? kResultNoError : kErrorFailedToConnectToPipe;
}

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server_kit/request.h"
#include "server_kit/server_events.h"
#include "server_kit/server_settings.h"

namespace vq {

// The Win32 part of the server kit: serves the session's pipe
// "\\.\pipe\" + session as the client needs it. A message-type pipe with
// buffers for a whole 67062-byte message, several instances each on its own
// thread, the first created with FILE_FLAG_FIRST_PIPE_INSTANCE (a second
// server of the session fails at once), remote clients rejected, and a
// security descriptor that lets only this process's user, SYSTEM and the
// administrators open it. Each request goes to the product's handler; its
// reply is delivered before the instance is disconnected, and the instance
// then waits for the next client, so the pipe is never missing while the
// server serves. Every wait on a client is bounded, so no client can hold up
// another or keep the server from ending; only a handler that does not
// return can. An idle server waits on events alone: it uses no processor
// time until a client or Stop comes.

class RequestHandler {
 public:
  virtual ~RequestHandler() = default;
  // The reply to one request. Called on the instances' threads, so possibly
  // several at a time. An exception that leaves it is answered with -10000.
  // Serve does not return while a call is running: it waits for the call
  // to end, however long it takes.
  virtual int32_t Handle(const Request& request) = 0;
  // The reply to a message that is not a request of quoted option tokens
  // (outcome says why). The default answers -12 ("Failed to read pipe").
  virtual int32_t Refuse(const Request& request, const ReadOutcome& outcome);
};

class SessionServer {
 public:
  explicit SessionServer(const SessionServerSettings& settings = SessionServerSettings());
  ~SessionServer();
  SessionServer(const SessionServer&) = delete;
  SessionServer& operator=(const SessionServer&) = delete;

  // Serves "\\.\pipe\" + session until Stop or the idle time, then returns
  // 0, once every instance thread has ended (so after any handler call still
  // running). Returns -2 ("Fatal error") at once, without creating the pipe,
  // when a setting is out of its range (CheckSessionServerSettings says
  // which and why). Returns -7 ("Pipe name empty") at once when the session value
  // cannot name a pipe of its own (IsUsableSessionValue, the client's rule),
  // and -11 ("Failed to connect to pipe") when the first instance cannot be
  // created (above all: another server serves the session already), every
  // instance has failed, or another Serve of this object is running. These
  // are meant as the server's exit code. Serve may be called again after it
  // has returned, and serves again.
  int32_t Serve(std::u16string_view session, RequestHandler& handler);

  // From any thread, the handler's included: ends the Serve that runs, or,
  // called when none runs, the next one, which then returns 0 at once
  // without creating the pipe. Once the end is decided, the instances go
  // on serving every client that connects until none is being served (for
  // at most finish_ms), so that a client which arrives while the server ends
  // is either served or finds no pipe (and starts a new server); then each
  // instance closes at once.
  void Stop();

 private:
  struct Control;
  int32_t ServeSession(std::u16string_view session, RequestHandler& handler);
  std::unique_ptr<Control> control_;
  SessionServerSettings settings_;
};

// The process's own command line read as the client writes it (quoted
// option tokens back to back), after the program's name where one comes
// first (OptionTokensOf). Refused as ReadQuotedOptions refuses, with options
// empty.
ReadOutcome ReadProcessCommandLine(ServerOptions& options);

// A value as the Win32 calls take it, for example
// CreateFileW(WideChars(*request.Find(kInFileKeyword)), ...): on Windows a
// wchar_t is a UTF-16 unit, as a char16_t is. Valid while value is unchanged.
inline const wchar_t* WideChars(const std::u16string& value) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "wchar_t is a UTF-16 unit on Windows");
  return reinterpret_cast<const wchar_t*>(value.c_str());
}

}  // namespace vq

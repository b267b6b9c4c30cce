#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

// The serving side of the session pipe, shared by the reference server and
// the test servers: several instances of one message-type pipe, each served
// by its own thread, every wait bounded so that no client can hold up
// another or keep the server from ending.

// The size of every request and reply message.
inline constexpr DWORD kPipeMessageBytes = 67062;

struct PipeReply {
  std::u16string text;       // sent as UTF-16, every unit including any terminating zero
  bool ends_server = false;  // the server ends once this reply has been delivered
};

class PipeRequestHandler {
 public:
  virtual ~PipeRequestHandler() = default;
  // The reply to one request message. bytes is null (size 0) when the message
  // was longer than kPipeMessageBytes. Called on the instances' threads, so
  // possibly several at a time.
  virtual PipeReply Answer(const unsigned char* bytes, std::size_t size) = 0;
};

struct PipeServerSettings {
  unsigned instances = 4;
  // The server ends after this long without a client.
  DWORD idle_ms = 60000;
  // A connected client that sends no request within this is dropped.
  DWORD request_read_ms = 5000;
  // Bounds writing the reply, and then waiting for the client to close its
  // end, so that the reply is read before the instance is disconnected.
  DWORD reply_delivery_ms = 5000;
};

// Creates "\\.\pipe\" + session as the pipe's first instance and serves it
// until a reply ends the server or the idle time has passed; returns true
// then. Returns false at once when the first instance cannot be created
// (another process already serves the pipe, or the system refuses the name),
// and false when every instance has failed and none is left to serve.
bool ServeNamedPipe(const std::u16string& pipe_name, PipeRequestHandler& handler,
                    const PipeServerSettings& settings);

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "server_kit/request.h"

namespace vq {

// What a SessionServer does, told to a hook that the server installs
// (SessionServerSettings::events), for its own log or counters. Without a
// hook nothing of this is made.

enum class ServerEventKind {
  kClientAccepted,  // an instance has connected a client
  kRequestRead,     // the client's message has been read (message_size)
  kReplyWritten,    // the reply has been written (reply); the client reads it next
  kClientDropped,   // the instance let the client go unserved or unread (drop, system_error)
  kInstanceFailed,  // an instance could not be created or serve on (system_error); the others go on
  kEndBegun,        // Serve ends, or refuses to begin (end, system_error)
};

// Why a client was dropped.
enum class DropReason {
  kNone,
  kNoRequestInTime,  // it sent no request within request_read_ms
  kHungUp,           // it closed its end before its request was whole
  kReplyNotRead,     // its reply was not read within reply_delivery_ms
  kCancelledAtEnd,   // the server ended and finish_ms ran out
  kOutOfMemory,      // no memory for its request or reply
  kSystemError,      // reading or writing failed with system_error
};

// Why Serve ends.
enum class EndReason {
  kNone,
  kStopped,          // Stop was called
  kIdle,             // idle_ms passed without a client
  kNoInstanceLeft,   // every instance has failed; Serve returns -11
  kSettingsRefused,  // a setting is out of range (CheckSessionServerSettings); Serve returns -2
  kUnusableSession,  // the session value names no pipe of its own; Serve returns -7
  kPipeNotCreated,   // the pipe's first instance could not be created (system_error), above all
                     // because another server serves the session; Serve returns -11
  kAlreadyServing,   // another Serve of this SessionServer runs; this one returns -11
};

struct ServerEvent {
  ServerEventKind kind = ServerEventKind::kClientAccepted;
  // The instance, 0 to instances - 1; for kEndBegun 0.
  unsigned instance = 0;
  // The connected client, for the events of a client (kClientAccepted to
  // kClientDropped), valid during the call; null for the others.
  const RequestClient* client = nullptr;
  std::size_t message_size = 0;  // kRequestRead: the message's whole size in bytes
  int32_t reply = 0;             // kReplyWritten: the code replied
  DropReason drop = DropReason::kNone;
  EndReason end = EndReason::kNone;
  // The system's error code (GetLastError) where a call failed; 0 otherwise.
  uint32_t system_error = 0;
};

// A line in English for a server's own log: for example "instance 1: client
// dropped: it sent no request within request_read_ms".
std::u16string DescribeServerEvent(const ServerEvent& event);

class ServerEventHook {
 public:
  virtual ~ServerEventHook() = default;
  // Called on the instances' threads, several at a time, and on Serve's;
  // while it runs, that instance waits, so keep it short. An exception that
  // leaves it is ignored.
  virtual void OnServerEvent(const ServerEvent& event) = 0;
};

}  // namespace vq

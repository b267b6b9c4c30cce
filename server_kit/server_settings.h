#pragma once

#include <cstdint>
#include <string>

namespace vq {

class ServerEventHook;

// How a SessionServer serves (server_kit/win32/session_server_win32.h): the
// number of the pipe's instances and the bounds of its waits, in
// milliseconds. Serve refuses settings out of their ranges, rather than
// serving with values other than those asked for; CheckSessionServerSettings
// says which setting is out of range and why, before Serve or after it has
// refused.

// The most instances a server has: one wait of the system covers all their
// threads.
inline constexpr unsigned kMaxPipeInstances = 64;
// The longest bounded wait; the next value of a 32-bit count of milliseconds
// is the system's "no time limit".
inline constexpr uint32_t kLongestWaitMs = 0xFFFFFFFEu;
// idle_ms for a server that never ends by itself: it ends on Stop alone.
inline constexpr uint32_t kNeverEndWhenIdle = 0xFFFFFFFFu;

struct SessionServerSettings {
  // Instances of the pipe, each on its own thread: 1 to kMaxPipeInstances.
  // As many clients as this are served at a time.
  unsigned instances = 4;
  // The server ends by itself after this long without a client: 1 to
  // kLongestWaitMs, or kNeverEndWhenIdle. 0 is refused: the server would end
  // before its first client could come.
  uint32_t idle_ms = 60000;
  // A connected client that sends no request within this is dropped: 1 to
  // kLongestWaitMs (every wait on a client is bounded).
  uint32_t request_read_ms = 5000;
  // Bounds writing the reply, and then waiting for the client to close its
  // end, so that the reply is read before the instance is disconnected: 1 to
  // kLongestWaitMs.
  uint32_t reply_delivery_ms = 5000;
  // Once the end is decided, the clients being served, and those that come
  // meanwhile, get this long to be finished; then the waits on them are
  // cancelled (a running handler still ends its call, and its client gets
  // the reply when it is read in time). 0 to kLongestWaitMs; 0 closes every
  // instance without a client at once and cancels the waits on the others.
  uint32_t finish_ms = 20000;
  // Told what the server does (server_kit/server_events.h), on the server's
  // threads; must outlive Serve. Null, the default: nothing is told.
  ServerEventHook* events = nullptr;
};

// A setting of SessionServerSettings, by its member's name.
enum class SessionSetting { kNone, kInstances, kIdleMs, kRequestReadMs, kReplyDeliveryMs, kFinishMs };

// The first setting out of its range, in the order of the members, with its
// value and the range it must lie in (lowest to highest, and for idle_ms also
// kNeverEndWhenIdle); setting kNone when every one is in range.
struct SettingsCheck {
  SessionSetting setting = SessionSetting::kNone;
  uint32_t value = 0;
  uint32_t lowest = 0;
  uint32_t highest = 0;
  bool Ok() const { return setting == SessionSetting::kNone; }
};

SettingsCheck CheckSessionServerSettings(const SessionServerSettings& settings);

// A sentence in English for a server's own log: for example "instances is
// 65: it must be 1 to 64".
std::u16string DescribeSettingsCheck(const SettingsCheck& check);

}  // namespace vq

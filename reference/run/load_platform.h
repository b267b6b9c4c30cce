#pragma once

#include <cstdint>
#include <optional>
#include <string>

// What the load run needs of the system, so that its order and its limits
// are portable and driven by a fake clock in its tests. A call is numbered
// from 0 in the order of the rounds and, within a round, of the clients.
struct ClientEnd {
  uint32_t call = 0;
  uint32_t exit_code = 0;
  uint64_t ended_us = 0;  // on NowUs's clock
};

struct CreateOutcome {
  bool created = false;
  uint32_t system_error = 0;
};

class LoadPlatform {
 public:
  virtual ~LoadPlatform() = default;
  // Creates the client's process, held before its first instruction, in
  // the run's job, so that it and whatever it starts end with the run.
  virtual CreateOutcome Create(uint32_t call, const std::u16string& program,
                               const std::u16string& command_line) = 0;
  // Lets a created client run.
  virtual void Release(uint32_t call) = 0;
  // Waits up to timeout_ms for one released client to end; nothing when
  // none did in that time. Each client's end is given once.
  virtual std::optional<ClientEnd> WaitForEnd(uint32_t timeout_ms) = 0;
  // Ends a client that is still running (or only created) and forgets it;
  // its end is then not given by WaitForEnd.
  virtual void End(uint32_t call) = 0;
  virtual uint64_t NowUs() = 0;
};

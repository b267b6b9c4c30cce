#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "client/client_platform.h"

// What one scripted pipe call does.
struct PipeOutcome {
  bool succeeds = false;
  std::u16string reply;  // written into the reply room when the call succeeds
  uint32_t error = 0;    // the system's code when it fails
  bool opened = false;   // the pipe was opened, so its owner is judged before the write
};
PipeOutcome Reply(std::u16string text);
// Fails at the open: no owner is judged.
PipeOutcome CallFails(uint32_t error);
// Opens the pipe, whose owner is judged, then fails in the exchange.
PipeOutcome ExchangeFails(uint32_t error);
PipeOutcome NoServer();    // ERROR_FILE_NOT_FOUND
PipeOutcome PipeBusy();    // ERROR_PIPE_BUSY
PipeOutcome SemTimeout();  // ERROR_SEM_TIMEOUT, Wine's answer for a pipe that stays busy

// The code an unscripted pipe call fails with; tests check UnscriptedCalls().
inline constexpr uint32_t kUnscriptedCallError = 0xFA4E;

struct RecordedPipeCall {
  std::u16string pipe_name;
  bool written = false;          // the request reached the pipe (not on an open failure or a refusal)
  std::vector<uint8_t> request;  // the request_bytes bytes handed over
  uint32_t request_bytes = 0;
  uint32_t reply_bytes = 0;
  uint32_t timeout_ms = 0;
  bool reply_room_zeroed = false;            // every byte of the reply room was 0 at the call
  std::vector<std::u16string> held_mutexes;  // the names owned at the call
};

struct RecordedWaitForPipe {
  std::u16string pipe_name;
  uint32_t timeout_ms = 0;
};

struct RecordedProcessStart {
  std::u16string application_path;
  std::u16string command_line;
  std::u16string current_directory;
  uint32_t creation_flags = 0;
  std::vector<std::u16string> held_mutexes;
};

// Who serves every pipe that the fake opens: the owner of its security
// descriptor and the user of its server process, which the owner check asks
// for only where the descriptor has no owner.
struct OwnerScript {
  PipeAccount descriptor_owner;
  PipeAccount server_process_user;
};
PipeAccount AccountFound(AccountKind kind, std::u16string name);
PipeAccount NoAccount();                        // the system keeps no owner
PipeAccount AccountQueryFails(uint32_t error);  // the query itself fails

// How the mutexes of one name behave.
struct MutexScript {
  bool creation_fails = false;
  std::deque<WaitOutcome> waits;  // one per wait; kSignaled once they are used up
  bool release_fails = false;
  // The system's code of a refused creation or a failed wait; a timed-out
  // wait gives kSystemErrorTimeout, as the platform does.
  uint32_t error = kSystemErrorAccessDenied;
};

inline constexpr uint32_t kSystemErrorTimeout = 1460;

// A scripted ClientPlatform that records every call, in order, in Events():
//   "CreateMutex <name>" / "CreateMutex <name> refused", "Wait <name> <outcome>",
//   "Release <name>" / "Release <name> refused", "Close <name>",
//   "CallPipe <name>" / "CallPipe <name> owner refused", "WaitForPipe <name> <ms>", "Sleep <ms>",
//   "StartProcess <path>", "ModuleFileName", "SystemMessage <code>", "DebugOutput".
// Mutex ownership is tracked by name, so tests can tell which guards were held
// at a call and that none is left owned. The fake must outlive the mutexes it
// creates.
class FakeClientPlatform : public ClientPlatform {
 public:
  FakeClientPlatform();
  // The mutexes it creates refer to this one; a copy would script and record apart from them.
  FakeClientPlatform(const FakeClientPlatform&) = delete;
  FakeClientPlatform& operator=(const FakeClientPlatform&) = delete;
  ~FakeClientPlatform() override;

  // Appended to the queue of pipe outcomes, taken one per call.
  void ScriptCalls(const std::vector<PipeOutcome>& outcomes);
  // Appended to the queue of process starts; once it is empty every start
  // creates a process that is still running.
  void ScriptStart(const ProcessStartResult& result);
  void ScriptMutex(const std::u16string& name, MutexScript script);
  // Every pipe opened from now on; until then one owned by the client's own user.
  void ScriptOwner(OwnerScript owner) { owner_ = std::move(owner); }
  void SetModuleFileName(std::u16string name) { module_file_name_ = std::move(name); }
  // Untrimmed, as the system gives it. 2 and 5 have messages from the start.
  void SetSystemMessage(uint32_t code, std::u16string message) {
    system_messages_[code] = std::move(message);
  }

  const std::vector<std::string>& Events() const { return events_; }
  const std::vector<RecordedPipeCall>& PipeCalls() const { return pipe_calls_; }
  // What the owner check asked of the opened pipes, in order:
  // "DescriptorOwner", "ServerProcessUser".
  const std::vector<std::string>& OwnerQueries() const { return owner_queries_; }
  const std::vector<RecordedWaitForPipe>& PipeWaits() const { return pipe_waits_; }
  const std::vector<uint32_t>& Sleeps() const { return sleeps_; }
  const std::vector<RecordedProcessStart>& ProcessStarts() const { return process_starts_; }
  int ServersStarted() const { return static_cast<int>(process_starts_.size()); }
  const std::vector<std::u16string>& DebugOutputs() const { return debug_outputs_; }
  int UnscriptedCalls() const { return unscripted_calls_; }
  std::size_t PendingCalls() const { return pipe_outcomes_.size(); }
  bool IsHeld(const std::u16string& name) const;
  // The names of the mutexes owned now, sorted.
  std::vector<std::u16string> OwnedMutexes() const;
  // How many of the mutexes it created are still open.
  int OpenMutexes() const { return open_mutexes_; }
  // The size in bytes of every block of pages asked for, in order, and how
  // many of those it gave are not given back yet.
  const std::vector<std::size_t>& PageRequests() const { return page_requests_; }
  int OpenPageBlocks() const { return open_page_blocks_; }

  // MutexFactory
  MutexOpenResult CreateNamedMutex(const char16_t* name) override;
  // ModuleFileSource
  std::u16string ModuleFileName() const override;
  // SystemMessages
  bool Lookup(uint32_t code, std::u16string& message) const override;
  // ClientPlatform
  PipeCallResult CallPipe(const char16_t* pipe_name, const void* request, uint32_t request_bytes, void* reply,
                          uint32_t reply_bytes, uint32_t timeout_ms, PipeOwnerCheck& owner_check) override;
  void WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) override;
  void Sleep(uint32_t milliseconds) override;
  ProcessStartResult StartProcess(const std::u16string& application_path, const std::u16string& command_line,
                                  const std::u16string& current_directory, uint32_t creation_flags) override;
  void DebugOutput(const char16_t* text) override;
  // PageSource: zeroed blocks of AllocateText, so that its failure predicate
  // makes them fail as well. Not recorded in Events().
  void* AllocatePages(std::size_t bytes) override;
  void FreePages(void* pages) override;

 private:
  friend class FakeSystemMutex;
  void Record(const std::string& event) const { events_.push_back(event); }

  mutable std::vector<std::string> events_;
  std::deque<PipeOutcome> pipe_outcomes_;
  std::deque<ProcessStartResult> start_results_;
  std::map<std::u16string, MutexScript> mutex_scripts_;
  std::map<std::u16string, int> ownership_;
  int open_mutexes_ = 0;
  std::vector<std::size_t> page_requests_;
  int open_page_blocks_ = 0;
  TextBlockPages pages_;
  std::u16string module_file_name_;
  std::map<uint32_t, std::u16string> system_messages_;
  std::vector<RecordedPipeCall> pipe_calls_;
  OwnerScript owner_;
  std::vector<std::string> owner_queries_;
  std::vector<RecordedWaitForPipe> pipe_waits_;
  std::vector<uint32_t> sleeps_;
  std::vector<RecordedProcessStart> process_starts_;
  std::vector<std::u16string> debug_outputs_;
  int unscripted_calls_ = 0;
};

// The text with every unit above U+007F shown as '?', for events and messages.
std::string Narrow(const std::u16string& text);

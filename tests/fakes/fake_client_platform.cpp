#include "fake_client_platform.h"

#include <algorithm>
#include <utility>

PipeOutcome Reply(std::u16string text) { return PipeOutcome{true, std::move(text), 0, true}; }
PipeOutcome CallFails(uint32_t error) { return PipeOutcome{false, u"", error, false}; }
PipeOutcome ExchangeFails(uint32_t error) { return PipeOutcome{false, u"", error, true}; }

PipeAccount AccountFound(AccountKind kind, std::u16string name) {
  return PipeAccount{AccountQuery::kFound, kind, std::move(name), 0};
}
PipeAccount NoAccount() { return PipeAccount{AccountQuery::kNone, AccountKind::kOther, u"", 0}; }
PipeAccount AccountQueryFails(uint32_t error) {
  return PipeAccount{AccountQuery::kFailed, AccountKind::kOther, u"", error};
}
PipeOutcome NoServer() { return CallFails(kSystemErrorFileNotFound); }
PipeOutcome PipeBusy() { return CallFails(kSystemErrorPipeBusy); }
PipeOutcome SemTimeout() { return CallFails(kSystemErrorSemTimeout); }

std::string Narrow(const std::u16string& text) {
  std::string narrow;
  // Works unit by unit, so a character stored as a surrogate pair becomes two question marks.
  for (char16_t unit : text) narrow += unit < 0x80 ? static_cast<char>(unit) : '?';
  return narrow;
}

namespace {
constexpr uint32_t kErrorMoreData = 234;

// The scripted owner of one opened pipe, with each query recorded.
class ScriptedOwnerSource : public PipeOwnerSource {
 public:
  ScriptedOwnerSource(const OwnerScript& owner, std::vector<std::string>& queries)
      : owner_(owner), queries_(queries) {}
  PipeAccount DescriptorOwner() override {
    queries_.emplace_back("DescriptorOwner");
    return owner_.descriptor_owner;
  }
  PipeAccount ServerProcessUser() override {
    queries_.emplace_back("ServerProcessUser");
    return owner_.server_process_user;
  }

 private:
  const OwnerScript& owner_;
  std::vector<std::string>& queries_;
};

const char* OutcomeName(WaitOutcome outcome) {
  switch (outcome) {
    case WaitOutcome::kSignaled:
      return "signaled";
    case WaitOutcome::kAbandoned:
      return "abandoned";
    case WaitOutcome::kTimeout:
      return "timeout";
    case WaitOutcome::kFailed:
      return "failed";
  }
  return "?";
}
}  // namespace

// One open mutex of the fake system. Like a Windows mutex, a wait that ends
// signaled or abandoned makes the waiter its owner, and only an owner can
// release it.
class FakeSystemMutex : public SystemMutex {
 public:
  FakeSystemMutex(FakeClientPlatform& platform, std::u16string name)
      : platform_(platform), name_(std::move(name)) {
    ++platform_.open_mutexes_;
  }
  // A copy would close the same mutex twice.
  FakeSystemMutex(const FakeSystemMutex&) = delete;
  FakeSystemMutex& operator=(const FakeSystemMutex&) = delete;
  // Closing leaves the ownership count alone, so a mutex closed without a release still shows up
  // in OwnedMutexes().
  ~FakeSystemMutex() override {
    --platform_.open_mutexes_;
    platform_.Record("Close " + Narrow(name_));
  }

  MutexWaitResult Wait(uint32_t timeout_ms) override {
    // A name without a script gets a default one here, whose waits are all signaled. The reference
    // matters: taking an outcome below must shorten the stored queue, not a copy.
    MutexScript& script = platform_.mutex_scripts_[name_];
    WaitOutcome outcome = WaitOutcome::kSignaled;
    if (!script.waits.empty()) {
      outcome = script.waits.front();
      script.waits.pop_front();
    }
    // The time is added only for a finite wait: "Wait M timeout 500" against "Wait M signaled" for
    // an infinite one.
    platform_.Record("Wait " + Narrow(name_) + " " + OutcomeName(outcome) +
                     (timeout_ms == kInfinite ? "" : " " + std::to_string(timeout_ms)));
    // A count rather than a flag, because an owner may wait again and then needs one release for
    // each wait.
    if (outcome == WaitOutcome::kSignaled || outcome == WaitOutcome::kAbandoned)
      ++platform_.ownership_[name_];
    if (outcome == WaitOutcome::kFailed) return {outcome, script.error};
    if (outcome == WaitOutcome::kTimeout) return {outcome, kSystemErrorTimeout};
    return {outcome, 0};
  }

  bool Release() override {
    int& owned = platform_.ownership_[name_];
    // A refused release leaves the count as it was, so with release_fails set the mutex remains
    // owned.
    if (platform_.mutex_scripts_[name_].release_fails || owned == 0) {
      platform_.Record("Release " + Narrow(name_) + " refused");
      return false;
    }
    --owned;
    platform_.Record("Release " + Narrow(name_));
    return true;
  }

 private:
  FakeClientPlatform& platform_;
  std::u16string name_;
};

FakeClientPlatform::FakeClientPlatform()
    : module_file_name_(u"C:\\Tools\\Product\\vqPipeClient.exe"),
      owner_{AccountFound(AccountKind::kOwnUser, u"HOST\\client"), NoAccount()} {
  system_messages_[kSystemErrorFileNotFound] = u"File not found.\r\n";
  system_messages_[kSystemErrorAccessDenied] = u"Access denied.\r\n";
}

FakeClientPlatform::~FakeClientPlatform() = default;

void FakeClientPlatform::ScriptCalls(const std::vector<PipeOutcome>& outcomes) {
  pipe_outcomes_.insert(pipe_outcomes_.end(), outcomes.begin(), outcomes.end());
}

void FakeClientPlatform::ScriptStart(const ProcessStartResult& result) { start_results_.push_back(result); }

// Replaces the whole script of that name, including waits not yet used up. A mutex that is already
// open follows the new script from its next wait, since it looks the script up by name each time.
void FakeClientPlatform::ScriptMutex(const std::u16string& name, MutexScript script) {
  mutex_scripts_[name] = std::move(script);
}

bool FakeClientPlatform::IsHeld(const std::u16string& name) const {
  auto found = ownership_.find(name);
  // A fully released name stays in the map with a count of 0, so finding it does not yet mean it
  // is held.
  return found != ownership_.end() && found->second > 0;
}

std::vector<std::u16string> FakeClientPlatform::OwnedMutexes() const {
  std::vector<std::u16string> held;
  for (const auto& [name, count] : ownership_) {
    if (count > 0) held.push_back(name);
  }
  return held;
}

MutexOpenResult FakeClientPlatform::CreateNamedMutex(const char16_t* name) {
  // A null name shares the script and ownership count of the empty name, and leaves an extra event
  // ahead of the usual one.
  const std::u16string text = name != nullptr ? name : u"";
  if (name == nullptr) Record("CreateMutex with a null name");
  if (mutex_scripts_[text].creation_fails) {
    Record("CreateMutex " + Narrow(text) + " refused");
    return {nullptr, mutex_scripts_[text].error};
  }
  Record("CreateMutex " + Narrow(text));
  return {std::make_unique<FakeSystemMutex>(*this, text), 0};
}

std::u16string FakeClientPlatform::ModuleFileName() const {
  Record("ModuleFileName");
  return module_file_name_;
}

bool FakeClientPlatform::Lookup(uint32_t code, std::u16string& message) const {
  Record("SystemMessage " + std::to_string(code));
  auto found = system_messages_.find(code);
  // On a miss the caller's message is left untouched, though the lookup has already been recorded.
  if (found == system_messages_.end()) return false;
  message = found->second;
  return true;
}

PipeCallResult FakeClientPlatform::CallPipe(const char16_t* pipe_name, const void* request,
                                            uint32_t request_bytes, void* reply, uint32_t reply_bytes,
                                            uint32_t timeout_ms, PipeOwnerCheck& owner_check) {
  RecordedPipeCall call;
  call.pipe_name = pipe_name != nullptr ? pipe_name : u"";
  const auto* request_bytes_begin = static_cast<const uint8_t*>(request);
  call.request.assign(request_bytes_begin, request_bytes_begin + request_bytes);
  call.request_bytes = request_bytes;
  call.reply_bytes = reply_bytes;
  call.timeout_ms = timeout_ms;
  auto* reply_room = static_cast<uint8_t*>(reply);
  call.reply_room_zeroed =
      std::all_of(reply_room, reply_room + reply_bytes, [](uint8_t b) { return b == 0; });
  call.held_mutexes = OwnedMutexes();
  pipe_calls_.push_back(std::move(call));

  if (pipe_outcomes_.empty()) {
    ++unscripted_calls_;
    Record("CallPipe " + Narrow(pipe_calls_.back().pipe_name) + " unscripted");
    return PipeCallResult{false, kUnscriptedCallError, false};
  }
  const PipeOutcome outcome = pipe_outcomes_.front();
  pipe_outcomes_.pop_front();
  if (outcome.opened) {
    ScriptedOwnerSource source(owner_, owner_queries_);
    if (!owner_check.Admit(source)) {
      Record("CallPipe " + Narrow(pipe_calls_.back().pipe_name) + " owner refused");
      return PipeCallResult{false, 0, true};
    }
    pipe_calls_.back().written = true;
  }
  Record("CallPipe " + Narrow(pipe_calls_.back().pipe_name));
  if (!outcome.succeeds) return PipeCallResult{false, outcome.error, false};

  // The reply goes out as UTF-16 little-endian; one longer than the room
  // fills it and fails, as a message-type pipe does.
  const std::size_t reply_size = outcome.reply.size() * sizeof(char16_t);
  const std::size_t written = std::min<std::size_t>(reply_size, reply_bytes);
  for (std::size_t i = 0; i < written; ++i) {
    const char16_t unit = outcome.reply[i / 2];
    reply_room[i] = static_cast<uint8_t>(i % 2 == 0 ? unit & 0xFF : unit >> 8);
  }
  if (written < reply_size) return PipeCallResult{false, kErrorMoreData, false};
  return PipeCallResult{true, 0, false};
}

void* FakeClientPlatform::AllocatePages(std::size_t bytes) {
  // The size is noted even when the allocation then fails; only blocks really given raise the open
  // count.
  page_requests_.push_back(bytes);
  void* pages = pages_.AllocatePages(bytes);
  if (pages != nullptr) ++open_page_blocks_;
  return pages;
}

void FakeClientPlatform::FreePages(void* pages) {
  // A null block was never counted, so it must not lower the count.
  if (pages == nullptr) return;
  --open_page_blocks_;
  pages_.FreePages(pages);
}

void FakeClientPlatform::WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) {
  const std::u16string name = pipe_name != nullptr ? pipe_name : u"";
  pipe_waits_.push_back(RecordedWaitForPipe{name, timeout_ms});
  Record("WaitForPipe " + Narrow(name) + " " + std::to_string(timeout_ms));
}

// Returns at once; the requested time is only recorded.
void FakeClientPlatform::Sleep(uint32_t milliseconds) {
  sleeps_.push_back(milliseconds);
  Record("Sleep " + std::to_string(milliseconds));
}

ProcessStartResult FakeClientPlatform::StartProcess(const std::u16string& application_path,
                                                    const std::u16string& command_line,
                                                    const std::u16string& current_directory,
                                                    uint32_t creation_flags) {
  // The owned mutexes are captured at the moment of the start, so a later release does not change
  // the record.
  process_starts_.push_back(RecordedProcessStart{application_path, command_line, current_directory,
                                                 creation_flags, OwnedMutexes()});
  Record("StartProcess " + Narrow(application_path));
  if (start_results_.empty()) return ProcessStartResult{true, 0, kStillActive};
  const ProcessStartResult result = start_results_.front();
  start_results_.pop_front();
  return result;
}

void FakeClientPlatform::DebugOutput(const char16_t* text) {
  // The event carries no text, so the text is kept here, with null stored as an empty string.
  debug_outputs_.emplace_back(text != nullptr ? text : u"");
  Record("DebugOutput");
}

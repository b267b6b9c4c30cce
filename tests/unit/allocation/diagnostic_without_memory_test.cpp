// Memory running out after the run's result is decided: while the diagnostic
// is composed, logged and sent to the debugger. The result, a server's reply
// perhaps, must still be the run's exit code; the diagnostic is only its
// description. The standard library's allocations are made to throw from the
// moment the deciding platform call returns, and only the core's own work
// meets the failure: the fake platform is always called with allocation
// working, as a real system would be.
//
// This is in the program of its own that replaces the global operator new.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "client/client_run.h"
#include "client_test_support.h"
#include "replaced_new.h"

namespace {

// Allocation works for the length of one call into the platform.
class AllocationWorks {
 public:
  AllocationWorks() : failing_(allocation_fails) { allocation_fails = false; }
  ~AllocationWorks() { allocation_fails = failing_; }
  AllocationWorks(const AllocationWorks&) = delete;
  AllocationWorks& operator=(const AllocationWorks&) = delete;

 private:
  bool failing_;
};

class WorkingMutex : public SystemMutex {
 public:
  explicit WorkingMutex(std::unique_ptr<SystemMutex> mutex) : mutex_(std::move(mutex)) {}
  ~WorkingMutex() override {
    const AllocationWorks works;
    mutex_.reset();
  }
  WorkingMutex(const WorkingMutex&) = delete;
  WorkingMutex& operator=(const WorkingMutex&) = delete;

  MutexWaitResult Wait(uint32_t timeout_ms) override {
    const AllocationWorks works;
    return mutex_->Wait(timeout_ms);
  }
  bool Release() override {
    const AllocationWorks works;
    return mutex_->Release();
  }

 private:
  std::unique_ptr<SystemMutex> mutex_;
};

enum class Decided { kByTheLastCall, kByTheStart };

// Passes every call on to the fake with allocation working, and makes
// allocation fail once the call that decides the run has returned.
class FailingAfterDecision : public ClientPlatform {
 public:
  FailingAfterDecision(FakeClientPlatform& fake, Decided decided, int calls)
      : fake_(fake), decided_(decided), calls_left_(calls) {}

  PipeCallResult CallPipe(const char16_t* pipe_name, const void* request, uint32_t request_bytes, void* reply,
                          uint32_t reply_bytes, uint32_t timeout_ms, PipeOwnerCheck& owner_check) override {
    PipeCallResult result;
    {
      const AllocationWorks works;
      result = fake_.CallPipe(pipe_name, request, request_bytes, reply, reply_bytes, timeout_ms, owner_check);
    }
    if (decided_ == Decided::kByTheLastCall && --calls_left_ == 0) allocation_fails = true;
    return result;
  }
  ProcessStartResult StartProcess(const std::u16string& application_path, const std::u16string& command_line,
                                  const std::u16string& current_directory, uint32_t creation_flags) override {
    ProcessStartResult result;
    {
      const AllocationWorks works;
      result = fake_.StartProcess(application_path, command_line, current_directory, creation_flags);
    }
    if (decided_ == Decided::kByTheStart) allocation_fails = true;
    return result;
  }
  void WaitForPipe(const char16_t* pipe_name, uint32_t timeout_ms) override {
    const AllocationWorks works;
    fake_.WaitForPipe(pipe_name, timeout_ms);
  }
  void Sleep(uint32_t milliseconds) override {
    const AllocationWorks works;
    fake_.Sleep(milliseconds);
  }
  void DebugOutput(const char16_t* text) override {
    const AllocationWorks works;
    fake_.DebugOutput(text);
  }
  MutexOpenResult CreateNamedMutex(const char16_t* name) override {
    const AllocationWorks works;
    MutexOpenResult opened = fake_.CreateNamedMutex(name);
    if (opened.mutex) opened.mutex = std::make_unique<WorkingMutex>(std::move(opened.mutex));
    return opened;
  }
  std::u16string ModuleFileName() const override {
    const AllocationWorks works;
    return fake_.ModuleFileName();
  }
  void* AllocatePages(std::size_t bytes) override {
    const AllocationWorks works;
    return fake_.AllocatePages(bytes);
  }
  void FreePages(void* pages) override {
    const AllocationWorks works;
    fake_.FreePages(pages);
  }
  bool Lookup(uint32_t code, std::u16string& message) const override {
    const AllocationWorks works;
    return fake_.Lookup(code, message);
  }

 private:
  FakeClientPlatform& fake_;
  Decided decided_;
  int calls_left_;
};

struct DecidedCase {
  const char* name;
  std::vector<PipeOutcome> calls;
  bool start_refused;
  Decided decided;
  int32_t result;
};

void PrintTo(const DecidedCase& row, std::ostream* os) { *os << row.name; }

class DiagnosticWithoutMemory : public ClientTest, public ::testing::WithParamInterface<DecidedCase> {
 protected:
  void TearDown() override {
    allocation_fails = false;
    ClientTest::TearDown();
  }
};

TEST_P(DiagnosticWithoutMemory, LeavesTheDecidedResult) {
  const DecidedCase& row = GetParam();
  SetCommandLine({u"/session_id:s1", u"/command:NO_OP"});
  fake_.ScriptCalls(row.calls);
  if (row.start_refused) fake_.ScriptStart(ProcessStartResult{false, kSystemErrorAccessDenied, 0});
  FailingAfterDecision platform(fake_, row.decided, static_cast<int>(row.calls.size()));

  // As the entry does: an exception that escapes the run ends it with -1.
  int32_t result = -1;
  try {
    result = RunClient(Process(), platform);
  } catch (const std::bad_alloc&) {
  }
  allocation_fails = false;

  EXPECT_EQ(row.result, result);
}

INSTANTIATE_TEST_SUITE_P(
    Results, DiagnosticWithoutMemory,
    ::testing::Values(
        DecidedCase{"NegativeReply", {Reply(u"-13")}, false, Decided::kByTheLastCall, -13},
        DecidedCase{
            "NegativeReplyAfterTheStart", {NoServer(), Reply(u"-23")}, false, Decided::kByTheLastCall, -23},
        DecidedCase{"BusyTwice", {PipeBusy(), PipeBusy()}, false, Decided::kByTheLastCall, -9},
        DecidedCase{"StartRefused", {NoServer()}, true, Decided::kByTheStart, -10}),
    CaseName());

}  // namespace

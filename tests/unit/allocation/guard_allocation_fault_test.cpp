// Memory running out around the run guard and the server-start guard, in the
// places the other tests leave alone: the guard's name in the caller's copy
// or in the mutex's own, and the mutex object itself. Whichever allocation
// fails, no mutex of another name (the empty name opens a new unnamed one
// each time) may stand in for the guard, which would serialize nothing: the
// guarded work is skipped and the run ends with the guard's failure result.
// In the program of its own that replaces the global operator new.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "client/client_run.h"
#include "client_test_support.h"
#include "replaced_new.h"
#include "support/named_mutex.h"
#include "support/vq_string.h"

namespace {

// Fails the nth request for a text block of exactly units code units.
struct BlockFailure {
  std::size_t units = 0;
  int nth = 0;
  int seen = 0;
};
BlockFailure block_failure;

bool FailNthBlockOfTheSize(std::size_t units) {
  return units == block_failure.units && ++block_failure.seen == block_failure.nth;
}

// The size of the block that a vq_string asks for to hold text.
std::size_t BlockUnitsFor(const char16_t* text) {
  static std::size_t first_request;
  first_request = 0;
  SetAllocationFailurePredicate([](std::size_t units) {
    if (first_request == 0) first_request = units;
    return false;
  });
  { const vq_string probe(text); }
  SetAllocationFailurePredicate(nullptr);
  return first_request;
}

enum class Guard { kRun, kStart };
enum class Lost {
  kCallersName,  // the vq_string the caller builds from the name text
  kMutexsName,   // the copy the mutex keeps
  kMutexObject,  // the object that would hold the system handle
};

struct GuardFaultCase {
  const char* name;
  Guard guard;
  Lost lost;
};

void PrintTo(const GuardFaultCase& row, std::ostream* os) { *os << row.name; }

class GuardWithoutMemory : public ClientTest, public ::testing::WithParamInterface<GuardFaultCase> {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    SetCommandLine({u"/session_id:s1", u"/command:NO_OP"});
  }
  void TearDown() override {
    nothrow_new_failing_in = 0;
    ClientTest::TearDown();
  }

  // Arms the failure the row describes: the run guard's allocations come
  // first, the start guard's after them.
  void ArmFailure() {
    const GuardFaultCase& row = GetParam();
    if (row.lost == Lost::kMutexObject) {
      nothrow_new_failing_in = row.guard == Guard::kRun ? 1 : 2;
      return;
    }
    block_failure = BlockFailure{BlockUnitsFor(row.guard == Guard::kRun ? u"S1" : u"//./pipe/S1"),
                                 row.lost == Lost::kCallersName ? 1 : 2, 0};
    SetAllocationFailurePredicate(FailNthBlockOfTheSize);
  }
};

TEST_P(GuardWithoutMemory, SkipsTheGuardedWorkWithoutAStandIn) {
  const bool run_guard = GetParam().guard == Guard::kRun;
  if (!run_guard) fake_.ScriptCalls({NoServer()});
  ArmFailure();
  const int32_t result = RunClient(Process(), fake_);
  SetAllocationFailurePredicate(nullptr);
  nothrow_new_failing_in = 0;

  EXPECT_EQ(run_guard ? -1 : -10, result);
  EXPECT_EQ(0, fake_.ServersStarted());
  const std::vector<std::string> expected =
      run_guard ? std::vector<std::string>{"DebugOutput"}
                : std::vector<std::string>{"CreateMutex S1", "Wait S1 signaled", "CallPipe \\\\.\\pipe\\S1",
                                           "Release S1",     "Close S1",         "DebugOutput"};
  EXPECT_EQ(expected, fake_.Events());
}

INSTANTIATE_TEST_SUITE_P(
    Allocations, GuardWithoutMemory,
    ::testing::Values(GuardFaultCase{"RunGuardCallersName", Guard::kRun, Lost::kCallersName},
                      GuardFaultCase{"RunGuardMutexsName", Guard::kRun, Lost::kMutexsName},
                      GuardFaultCase{"RunGuardMutexObject", Guard::kRun, Lost::kMutexObject},
                      GuardFaultCase{"StartGuardCallersName", Guard::kStart, Lost::kCallersName},
                      GuardFaultCase{"StartGuardMutexsName", Guard::kStart, Lost::kMutexsName},
                      GuardFaultCase{"StartGuardMutexObject", Guard::kStart, Lost::kMutexObject}),
    CaseName());

TEST(CNamedMutexWithoutMemory, ObjectNotAllocatedLocksNothingAndCreatesNoMutex) {
  FakeClientPlatform fake;
  {
    nothrow_new_failing_in = 1;
    CNamedMutex mutex(vq_string(u"M"), fake);
    nothrow_new_failing_in = 0;
    EXPECT_FALSE(mutex.Lock(kInfinite));
    EXPECT_FALSE(mutex.Unlock());
    const CMutexLock lock(mutex, kInfinite);
    EXPECT_FALSE(lock.IsLocked());
  }
  EXPECT_TRUE(fake.Events().empty());
  EXPECT_EQ(0, fake.OpenMutexes());
}

}  // namespace

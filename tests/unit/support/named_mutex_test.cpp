/*
 * Runs CNamedMutex and CMutexLock against a scripted factory and compares the exact order of the
 * create, wait, release and close calls it recorded. Each test keeps its mutex in an inner block,
 * so the calls made by destruction are in the list when it is compared at the end. Outcomes are
 * scripted on the factory before the call they steer: waits, releases and a refused creation, with
 * last_error as the code a failure picks up. Where nothing is scripted, waits and releases
 * succeed.
 */
#include "support/named_mutex.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "case_name.h"
#include "scripted_mutex_factory.h"
#include "support/system_mutex.h"

namespace {

using Calls = std::vector<std::u16string>;

TEST(CNamedMutex, CreatesWithTheNameAndClosesAtTheEnd) {
  ScriptedMutexFactory factory;
  {
    const vq_string name(u"SESSION1");
    CNamedMutex mutex(name, factory);
  }
  EXPECT_EQ((Calls{u"create SESSION1", u"close"}), factory.calls);
}

TEST(CNamedMutex, EmptyNameIsPassedAsEmptyText) {
  ScriptedMutexFactory factory;
  { CNamedMutex mutex(vq_string(), factory); }
  // The space after create remains, so an empty name still creates a mutex, under an empty text.
  EXPECT_EQ((Calls{u"create ", u"close"}), factory.calls);
}

TEST(CNamedMutex, SecondLockGivesBackTheFirstOwnershipBeforeWaiting) {
  ScriptedMutexFactory factory;
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    EXPECT_TRUE(mutex.Lock(kInfinite));
    // A Windows mutex counts repeated waits by its owner. Lock therefore releases first; without
    // that, the one Unlock below would leave the mutex still owned.
    EXPECT_TRUE(mutex.Lock(250));
    EXPECT_TRUE(mutex.Unlock());
    EXPECT_FALSE(mutex.Unlock());
  }
  // 4294967295 is kInfinite in decimal, the largest 32-bit value. The second Unlock adds no entry
  // because nothing was owned any more.
  EXPECT_EQ((Calls{u"create M", u"wait 4294967295", u"release", u"wait 250", u"release", u"close"}),
            factory.calls);
}

TEST(CNamedMutex, UnlockWithoutLockDoesNotRelease) {
  ScriptedMutexFactory factory;
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    EXPECT_FALSE(mutex.Unlock());
  }
  EXPECT_EQ((Calls{u"create M", u"close"}), factory.calls);
}

// The two ways an abandoned wait's ownership is held and given back: by a
// scoped lock, or by the mutex itself when it is destroyed still owning it.
struct AbandonedCase {
  const char* name;
  bool scoped_lock;
};

void PrintTo(const AbandonedCase& row, std::ostream* os) { *os << row.name; }

class AbandonedWait : public ::testing::TestWithParam<AbandonedCase> {};

TEST_P(AbandonedWait, OwnsTheMutexAndGivesItBack) {
  ScriptedMutexFactory factory;
  factory.waits = {WaitOutcome::kAbandoned};
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    if (GetParam().scoped_lock) {
      CMutexLock lock(mutex, kInfinite);
      EXPECT_TRUE(lock.IsLocked());
    } else {
      // No Unlock follows, so the release expected below can come only from the mutex's
      // destruction.
      EXPECT_TRUE(mutex.Lock(kInfinite));
    }
  }
  EXPECT_EQ((Calls{u"create M", u"wait 4294967295", u"release", u"close"}), factory.calls);
}

INSTANTIATE_TEST_SUITE_P(Owners, AbandonedWait,
                         ::testing::Values(AbandonedCase{"GivenBackByTheScopedLock", true},
                                           AbandonedCase{"GivenBackAtDestruction", false}),
                         CaseName());

struct UnownedWaitCase {
  const char* name;
  WaitOutcome outcome;
};

void PrintTo(const UnownedWaitCase& row, std::ostream* os) { *os << row.name; }

class CNamedMutexWaitTest : public ::testing::TestWithParam<UnownedWaitCase> {};

TEST_P(CNamedMutexWaitTest, WaitThatDoesNotEndOwnedIsNotLocked) {
  ScriptedMutexFactory factory;
  factory.waits = {GetParam().outcome, WaitOutcome::kSignaled};
  factory.last_error = 6;
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    {
      CMutexLock lock(mutex, 1000);
      EXPECT_FALSE(lock.IsLocked());
      // Expected in the time-out row too: the code is kept when the wait ends without ownership,
      // not just when it fails outright.
      EXPECT_EQ(6u, mutex.FailureError());
    }
    EXPECT_FALSE(mutex.Unlock());
    // A Lock that succeeds forgets the failure before it.
    EXPECT_TRUE(mutex.Lock(1000));
    EXPECT_EQ(0u, mutex.FailureError());
  }
  EXPECT_EQ((Calls{u"create M", u"wait 1000", u"wait 1000", u"release", u"close"}), factory.calls);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, CNamedMutexWaitTest,
                         ::testing::Values(UnownedWaitCase{"Timeout", WaitOutcome::kTimeout},
                                           UnownedWaitCase{"Failed", WaitOutcome::kFailed}),
                         CaseName());

TEST(CNamedMutex, FailedCreationLocksNothingWithoutWaiting) {
  ScriptedMutexFactory factory;
  factory.refuse_creation = true;
  factory.last_error = 5;
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    // The code the refused creation left, even when the system has moved on since.
    factory.last_error = 0;
    EXPECT_FALSE(mutex.Lock(kInfinite));
    EXPECT_EQ(5u, mutex.FailureError());
    EXPECT_FALSE(mutex.Unlock());
    CMutexLock lock(mutex, kInfinite);
    EXPECT_FALSE(lock.IsLocked());
  }
  EXPECT_EQ((Calls{u"create M"}), factory.calls);
}

TEST(CNamedMutex, RefusedReleaseKeepsOwnershipAndDestructionTriesAgain) {
  ScriptedMutexFactory factory;
  factory.releases = {false};
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    EXPECT_TRUE(mutex.Lock(kInfinite));
    // The refused release returns false and leaves the mutex marked as owned, which is why
    // destruction releases again before it closes.
    EXPECT_FALSE(mutex.Unlock());
  }
  EXPECT_EQ((Calls{u"create M", u"wait 4294967295", u"release", u"release", u"close"}), factory.calls);
}

TEST(CNamedMutex, LockAfterARefusedReleaseDoesNotOwnTwice) {
  ScriptedMutexFactory factory;
  // The second Lock uses up this refusal. Waiting after it would raise the system's count to two,
  // and the single Unlock would not free the mutex.
  factory.releases = {false};
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    EXPECT_TRUE(mutex.Lock(kInfinite));
    EXPECT_TRUE(mutex.Lock(kInfinite));  // still owned once; no second wait
    EXPECT_TRUE(mutex.Unlock());
  }
  EXPECT_EQ((Calls{u"create M", u"wait 4294967295", u"release", u"release", u"close"}), factory.calls);
}

TEST(CMutexLock, ReleasesAtTheEndOfItsScopeOnly) {
  ScriptedMutexFactory factory;
  {
    CNamedMutex mutex(vq_string(u"M"), factory);
    {
      CMutexLock lock(mutex, kInfinite);
      EXPECT_TRUE(lock.IsLocked());
      EXPECT_EQ((Calls{u"create M", u"wait 4294967295"}), factory.calls);
    }
    EXPECT_EQ((Calls{u"create M", u"wait 4294967295", u"release"}), factory.calls);
    EXPECT_FALSE(mutex.Unlock());
  }
  EXPECT_EQ((Calls{u"create M", u"wait 4294967295", u"release", u"close"}), factory.calls);
}

TEST(CNamedMutex, NameLostForWantOfMemoryCreatesNoMutex) {
  ScriptedMutexFactory factory;
  LogCapture log;
  // Built before allocations start to fail, so only the mutex's own hold on the name is lost.
  const vq_string name(u"SESSION1");
  {
    AllocationWatch allocations;
    allocations.FailAll();
    CNamedMutex mutex(name, factory);
    // Set so that reading the system's latest error would show as 5 instead of the expected 0.
    factory.last_error = 5;
    EXPECT_FALSE(mutex.Lock(kInfinite));
    // No system call failed; the system's latest code is not this failure's.
    EXPECT_EQ(0u, mutex.FailureError());
  }
  // A lost name must not pass for an empty one, which would create a mutex that does not stand for
  // SESSION1.
  EXPECT_TRUE(factory.calls.empty());
}

}  // namespace

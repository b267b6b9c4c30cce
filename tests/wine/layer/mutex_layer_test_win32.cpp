// What the client's named mutexes hand to Windows: default security with an
// inheritable handle, no initial owner, the name always as a text; the waits'
// time-outs and what each way a wait ends means; the release and the close.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <ostream>
#include <string>

#include "case_name.h"
#include "client/win32/client_platform_win32.h"
#include "fake_calls_win32.h"

namespace {

// These answers sit at namespace scope because the fakes are lambdas without captures, stored in
// plain function pointers; the fixture's constructor resets all four, so no test inherits
// another's script.
DWORD create_error = ERROR_SUCCESS;  // anything else: CreateMutexW fails with it
DWORD wait_result = WAIT_OBJECT_0;
DWORD wait_error = ERROR_SUCCESS;  // left by a wait that fails
BOOL release_result = TRUE;

// Renders the record by its content, since its address would show only as "pointer". In a 32-bit
// program the size is 12, so an inheritable record without a descriptor gives "{0xc, null, 0x1}";
// a missing record gives "null", which can't be mistaken for it.
std::string RenderAttributes(const SECURITY_ATTRIBUTES* attributes) {
  if (attributes == nullptr) return "null";
  return "{" + RenderNumber(attributes->nLength) + ", " + Render(attributes->lpSecurityDescriptor) + ", " +
         RenderNumber(attributes->bInheritHandle) + "}";
}

void InstallMutexFakes() {
  client_win32.CreateMutexW = [](LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner,
                                 LPCWSTR name) -> HANDLE {
    const std::string rendered = RenderAttributes(attributes);
    Record("CreateMutexW", Label{rendered.c_str()}, initial_owner, name);
    return create_error == ERROR_SUCCESS ? kFakeMutex : FailWith(create_error, HANDLE{nullptr});
  };
  win32.WaitForSingleObject = [](HANDLE handle, DWORD milliseconds) -> DWORD {
    Record("WaitForSingleObject", handle, milliseconds);
    if (wait_error != ERROR_SUCCESS) ::SetLastError(wait_error);
    return wait_result;
  };
  win32.ReleaseMutex = [](HANDLE handle) -> BOOL {
    Record("ReleaseMutex", handle);
    return release_result != FALSE ? TRUE : FailWith(ERROR_NOT_OWNER, FALSE);
  };
}

class MutexLayer : public FakeWin32Test {
 protected:
  // The base has already replaced the whole table and platform_ is already built when this body
  // runs, so the mutex entries installed here serve the calls of the test, not the platform's
  // constructor.
  MutexLayer() {
    create_error = ERROR_SUCCESS;
    wait_result = WAIT_OBJECT_0;
    wait_error = ERROR_SUCCESS;
    release_result = TRUE;
    InstallMutexFakes();
  }

  Win32ClientPlatform platform_{kFakeInstance};
};

// sizeof(SECURITY_ATTRIBUTES), no security descriptor, inheritable.
const char* const kDefaultSecurityInheritable = "{0xc, null, 0x1}";

struct NameCase {
  const char* name;
  const char16_t* mutex_name;
  // The text that CreateMutexW must receive. A null pointer and an empty text render differently,
  // so the row with a null mutex_name shows that the layer turns it into L"".
  const wchar_t* passed;
};

void PrintTo(const NameCase& row, std::ostream* os) { *os << row.name; }

class MutexLayerNames : public MutexLayer, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MutexLayerNames, CreateWithDefaultSecurityAnInheritableHandleAndNoOwner) {
  MutexOpenResult opened = platform_.CreateNamedMutex(GetParam().mutex_name);
  // Stops the test here on a null mutex.
  ASSERT_NE(nullptr, opened.mutex);
  // Destroyed before the comparison, so that the close appears in the trace; left to the end of
  // the test, its line would come too late.
  opened.mutex.reset();

  EXPECT_EQ(Lines({CallLine("CreateMutexW", Label{kDefaultSecurityInheritable}, FALSE, GetParam().passed),
                   CallLine("CloseHandle", kFakeMutex)}),
            CallTrace());
}

INSTANTIATE_TEST_SUITE_P(Names, MutexLayerNames,
                         ::testing::Values(NameCase{"TheSessionsName", u"S1", L"S1"},
                                           NameCase{"TheStartGuardsName", u"//./pipe/S1", L"//./pipe/S1"},
                                           NameCase{"AnEmptyName", u"", L""},
                                           NameCase{"NoNameAtAllIsAnEmptyText", nullptr, L""}),
                         CaseName());

TEST_F(MutexLayer, ARefusedCreationKeepsTheSystemsCode) {
  create_error = ERROR_INVALID_HANDLE;  // the name belongs to an event

  const MutexOpenResult opened = platform_.CreateNamedMutex(u"S1");
  EXPECT_EQ(nullptr, opened.mutex);
  EXPECT_EQ(static_cast<uint32_t>(ERROR_INVALID_HANDLE), opened.error);
  // A single line also shows that no CloseHandle follows a refused creation, as there is no handle
  // to close.
  EXPECT_EQ(Lines({CallLine("CreateMutexW", Label{kDefaultSecurityInheritable}, FALSE, L"S1")}), CallTrace());
}

struct WaitCase {
  const char* name;
  DWORD wait_result;
  // Differs from error_reported where the layer supplies the code itself: the time-out row leaves
  // ERROR_SUCCESS and expects ERROR_TIMEOUT.
  DWORD error_left;  // by the fake wait
  WaitOutcome outcome;
  DWORD error_reported;
};

void PrintTo(const WaitCase& row, std::ostream* os) { *os << row.name; }

class MutexLayerWaits : public MutexLayer, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(MutexLayerWaits, TellHowTheWaitEndedAndWhy) {
  const std::unique_ptr<SystemMutex> mutex = platform_.CreateNamedMutex(u"S1").mutex;
  ASSERT_NE(nullptr, mutex);
  // Drops the creation's line, leaving just the wait to compare.
  CallTrace().clear();
  wait_result = GetParam().wait_result;
  wait_error = GetParam().error_left;

  const MutexWaitResult wait = mutex->Wait(INFINITE);
  EXPECT_EQ(GetParam().outcome, wait.outcome);
  EXPECT_EQ(static_cast<uint32_t>(GetParam().error_reported), wait.error);
  // Compared while the mutex is still alive, so no CloseHandle line is expected.
  EXPECT_EQ(Lines({CallLine("WaitForSingleObject", kFakeMutex, INFINITE)}), CallTrace());
}

// Each row pairs one result of WaitForSingleObject with the outcome and code it must become. An
// abandoned wait has an outcome of its own but no error, and only the failed wait passes on the
// thread's code.
INSTANTIATE_TEST_SUITE_P(Waits, MutexLayerWaits,
                         ::testing::Values(WaitCase{"Signaled", WAIT_OBJECT_0, ERROR_SUCCESS,
                                                    WaitOutcome::kSignaled, ERROR_SUCCESS},
                                           WaitCase{"AbandonedByADeadOwner", WAIT_ABANDONED, ERROR_SUCCESS,
                                                    WaitOutcome::kAbandoned, ERROR_SUCCESS},
                                           WaitCase{"TimedOutWithACodeThatSaysSo", WAIT_TIMEOUT,
                                                    ERROR_SUCCESS, WaitOutcome::kTimeout, ERROR_TIMEOUT},
                                           WaitCase{"FailedWithTheSystemsCode", WAIT_FAILED,
                                                    ERROR_INVALID_HANDLE, WaitOutcome::kFailed,
                                                    ERROR_INVALID_HANDLE}),
                         CaseName());

TEST_F(MutexLayer, ReleasesTheHandleItWaitedOn) {
  const std::unique_ptr<SystemMutex> mutex = platform_.CreateNamedMutex(u"S1").mutex;
  ASSERT_NE(nullptr, mutex);
  CallTrace().clear();

  EXPECT_TRUE(mutex->Release());
  // Changed between the two calls, so that one mutex shows both answers; the trace must hold the
  // same handle twice, with nothing tried again after the refusal.
  release_result = FALSE;
  EXPECT_FALSE(mutex->Release());
  EXPECT_EQ(Lines({CallLine("ReleaseMutex", kFakeMutex), CallLine("ReleaseMutex", kFakeMutex)}), CallTrace());
}

}  // namespace

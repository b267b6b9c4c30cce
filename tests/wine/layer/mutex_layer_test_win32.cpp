// What the client's named mutexes hand to Windows: default security with an
// inheritable handle, no initial owner, the name always as a text; the waits'
// time-outs and what each way a wait ends means; the release and the close.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "fake_calls_win32.h"
#include "platform/win32/client/client_platform_win32.h"

namespace {

DWORD create_error = ERROR_SUCCESS;  // anything else: CreateMutexW fails with it
DWORD wait_result = WAIT_OBJECT_0;
DWORD wait_error = ERROR_SUCCESS;  // left by a wait that fails
BOOL release_result = TRUE;

std::string RenderAttributes(const SECURITY_ATTRIBUTES* attributes) {
  if (attributes == nullptr) return "null";
  return "{" + RenderNumber(attributes->nLength) + ", " + Render(attributes->lpSecurityDescriptor) + ", " +
         RenderNumber(attributes->bInheritHandle) + "}";
}

void InstallMutexFakes() {
  win32.CreateMutexW = [](LPSECURITY_ATTRIBUTES attributes, BOOL initial_owner, LPCWSTR name) -> HANDLE {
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

TEST_F(MutexLayer, CreatesWithDefaultSecurityAnInheritableHandleAndNoOwner) {
  struct Case {
    const char* name;
    const char16_t* mutex_name;
    const wchar_t* passed;
  };
  const Case kCases[] = {
      {"the session's name", u"S1", L"S1"},
      {"the start guard's name", u"//./pipe/S1", L"//./pipe/S1"},
      {"an empty name", u"", L""},
      {"no name at all is an empty text", nullptr, L""},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    CallTrace().clear();

    std::unique_ptr<SystemMutex> mutex = platform_.CreateNamedMutex(test.mutex_name);
    ASSERT_NE(nullptr, mutex);
    mutex.reset();

    EXPECT_EQ(Lines({CallLine("CreateMutexW", Label{kDefaultSecurityInheritable}, FALSE, test.passed),
                     CallLine("CloseHandle", kFakeMutex)}),
              CallTrace());
  }
}

TEST_F(MutexLayer, ARefusedCreationKeepsTheSystemsCode) {
  create_error = ERROR_INVALID_HANDLE;  // the name belongs to an event

  EXPECT_EQ(nullptr, platform_.CreateNamedMutex(u"S1"));
  EXPECT_EQ(static_cast<uint32_t>(ERROR_INVALID_HANDLE), platform_.LastSystemError());
  EXPECT_EQ(Lines({CallLine("CreateMutexW", Label{kDefaultSecurityInheritable}, FALSE, L"S1")}), CallTrace());
}

TEST_F(MutexLayer, TellsHowEachWaitEndedAndWhy) {
  struct Case {
    const char* name;
    DWORD wait_result;
    DWORD error_left;  // by the fake wait
    WaitOutcome outcome;
    DWORD error_reported;
  };
  const Case kCases[] = {
      {"signaled", WAIT_OBJECT_0, ERROR_SUCCESS, WaitOutcome::kSignaled, ERROR_SUCCESS},
      {"abandoned by a dead owner", WAIT_ABANDONED, ERROR_SUCCESS, WaitOutcome::kAbandoned, ERROR_SUCCESS},
      {"timed out, with a code that says so", WAIT_TIMEOUT, ERROR_SUCCESS, WaitOutcome::kTimeout,
       ERROR_TIMEOUT},
      {"failed, with the system's code", WAIT_FAILED, ERROR_INVALID_HANDLE, WaitOutcome::kFailed,
       ERROR_INVALID_HANDLE},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    std::unique_ptr<SystemMutex> mutex = platform_.CreateNamedMutex(u"S1");
    ASSERT_NE(nullptr, mutex);
    CallTrace().clear();
    ::SetLastError(ERROR_SUCCESS);
    wait_result = test.wait_result;
    wait_error = test.error_left;

    EXPECT_EQ(test.outcome, mutex->Wait(INFINITE));
    EXPECT_EQ(static_cast<uint32_t>(test.error_reported), platform_.LastSystemError());
    EXPECT_EQ(Lines({CallLine("WaitForSingleObject", kFakeMutex, INFINITE)}), CallTrace());
  }
}

TEST_F(MutexLayer, ReleasesTheHandleItWaitedOn) {
  std::unique_ptr<SystemMutex> mutex = platform_.CreateNamedMutex(u"S1");
  ASSERT_NE(nullptr, mutex);
  CallTrace().clear();

  EXPECT_TRUE(mutex->Release());
  release_result = FALSE;
  EXPECT_FALSE(mutex->Release());
  EXPECT_EQ(Lines({CallLine("ReleaseMutex", kFakeMutex), CallLine("ReleaseMutex", kFakeMutex)}), CallTrace());
}

}  // namespace

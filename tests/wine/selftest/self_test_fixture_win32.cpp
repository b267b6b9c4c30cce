// A GoogleTest program for the tests of vqSelfTest: each suite behaves as a
// test program that vqSelfTest must tell apart, chosen with --gtest_filter.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

TEST(Fixture, Passes) { SUCCEED(); }

TEST(Fixture, Fails) { EXPECT_EQ(1, 2) << "the fixture fails <on purpose> & says so"; }

TEST(Fixture, Skips) { GTEST_SKIP() << "not enforced by this system: the fixture's own reason"; }

// Writes its temp folder's path into a file there, for the test to find.
TEST(Fixture, WritesIntoItsTempFolder) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_NE(0u, GetTempPathW(MAX_PATH + 1, temp));
  const std::wstring file = std::wstring(temp) + L"fixture-was-here.txt";
  const HANDLE written =
      CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, written);
  CloseHandle(written);
  // And folders deeper than MAX_PATH, which vqSelfTest must remove too.
  std::wstring deep = std::wstring(L"\\\\?\\") + temp;
  for (int level = 0; level < 4; ++level) {
    deep += std::wstring(100, L'd') + L"\\";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  std::printf("temp folder: %ls\n", temp);
}

// Signals the event whose handle value VQ_FIXTURE_EVENT names, if this
// process has inherited that handle: it must not have.
TEST(Fixture, SignalsAnInheritedEvent) {
  wchar_t value[32] = {};
  if (GetEnvironmentVariableW(L"VQ_FIXTURE_EVENT", value, 32) == 0) GTEST_SKIP() << "no event named";
  const auto handle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(std::wcstoul(value, nullptr, 10)));
  DWORD flags = 0;
  if (GetHandleInformation(handle, &flags)) SetEvent(handle);
}

TEST(Hang, Forever) { Sleep(INFINITE); }

// Prints 1 KiB lines without pause, as a test caught in a loop does, until
// it has printed 32 MiB, twice what the runner allows; then it goes on with a
// line every 10 ms, so that a runner that the machine's load keeps from
// looking for a while still finds it running and flooding. It stops by
// itself after 60 s, should the runner not end it.
TEST(Flood, PrintsWithoutEnd) {
  const std::string line = std::string(1023, 'f') + "\n";
  const ULONGLONG start = GetTickCount64();
  for (int lines = 0; GetTickCount64() - start < 60000; ++lines) {
    std::fputs(line.c_str(), stdout);
    if (lines >= 32 * 1024) {
      std::fflush(stdout);
      Sleep(10);
    }
  }
}

// Dies as a crash does: at once, with an exception's code, writing no results.
TEST(Crash, AtOnce) { TerminateProcess(GetCurrentProcess(), 0xC0000005); }

// Starts a copy of itself that hangs, and leaves it running.
TEST(Orphan, LeavesAChildRunning) {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
  std::wstring command_line = L"\"" + self + L"\" --gtest_filter=Hang.Forever";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  ASSERT_TRUE(CreateProcessW(self.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &created));
  CloseHandle(created.hThread);
  CloseHandle(created.hProcess);
}

}  // namespace

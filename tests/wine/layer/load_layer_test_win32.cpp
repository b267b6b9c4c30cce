// What vq_run --load hands to Windows: one job that kills its processes when
// it is closed (so that a server the clients start ends with the run too),
// each client created suspended without inherited handles and put into the
// job before it runs, its end seen by a wait of the thread pool that stamps
// the time and posts to a completion port, and a client ended at its limit.
// Wine cannot show what a client would inherit, nor that the job holds the
// server that a client starts on every Windows; these fakes show what is
// asked for.
#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <string>

#include "fake_calls_win32.h"
#include "reference/run/load_calls_win32.h"
#include "reference/run/load_platform_win32.h"

namespace {

// Made-up values, each different, so that a trace line tells which object a call was given.
const HANDLE kFakeJob = reinterpret_cast<HANDLE>(0x7110);
const HANDLE kFakePort = reinterpret_cast<HANDLE>(0x7114);
const HANDLE kFakeWait = reinterpret_cast<HANDLE>(0x7118);
// One tick is one microsecond, so a test's ticks can be compared directly with ended_us.
constexpr LONGLONG kTicksPerSecond = 1000000;

// What the fakes answer and keep.
struct LoadScript {
  DWORD limit_error = ERROR_SUCCESS;  // anything else: SetInformationJobObject fails with it
  DWORD assign_error = ERROR_SUCCESS;
  // The time stands still until a test sets it.
  LONGLONG ticks = 0;
  // Kept from RegisterWaitForSingleObject together with context, so that a test can play the
  // thread pool and decide when a client ends. Null until a wait is registered.
  WAITORTIMERCALLBACK callback = nullptr;
  PVOID context = nullptr;
  // Plays the completion port: keys leave in the order in which they were posted.
  std::deque<ULONG_PTR> posted;
};
LoadScript script;

void InstallLoadFakes() {
  // Not traced; it reads the thread's real last error.
  win32.GetLastError = [] { return ::GetLastError(); };
  win32.CreateJobObjectW = [](LPSECURITY_ATTRIBUTES attributes, LPCWSTR name) -> HANDLE {
    Record("CreateJobObjectW", attributes, name);
    return kFakeJob;
  };
  win32.SetInformationJobObject = [](HANDLE job, JOBOBJECTINFOCLASS kind, LPVOID information,
                                     DWORD size) -> BOOL {
    // The information is read as the extended structure whatever kind says, so this fake suits
    // that class alone.
    const auto* limits = static_cast<const JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(information);
    Record("SetInformationJobObject", job, static_cast<DWORD>(kind), limits->BasicLimitInformation.LimitFlags,
           size);
    return script.limit_error == ERROR_SUCCESS ? TRUE : FailWith(script.limit_error, FALSE);
  };
  load_win32.CreateIoCompletionPort = [](HANDLE file, HANDLE existing, ULONG_PTR key,
                                         DWORD threads) -> HANDLE {
    Record("CreateIoCompletionPort", file, existing, key, threads);
    return kFakePort;
  };
  // Nothing is started. The caller receives a process handle and a thread handle and has to close
  // both, which the tests check in the trace.
  win32.CreateProcessW = [](LPCWSTR application, LPWSTR command_line,
                            LPSECURITY_ATTRIBUTES process_attributes, LPSECURITY_ATTRIBUTES thread_attributes,
                            BOOL inherit_handles, DWORD flags, LPVOID environment, LPCWSTR directory,
                            LPSTARTUPINFOW startup, LPPROCESS_INFORMATION created) -> BOOL {
    Record("CreateProcessW", application, command_line, process_attributes, thread_attributes,
           inherit_handles, flags, environment, directory, startup->cb);
    *created = PROCESS_INFORMATION{kFakeProcess, kFakeThread, 4711, 4712};
    return TRUE;
  };
  win32.AssignProcessToJobObject = [](HANDLE job, HANDLE process) -> BOOL {
    Record("AssignProcessToJobObject", job, process);
    return script.assign_error == ERROR_SUCCESS ? TRUE : FailWith(script.assign_error, FALSE);
  };
  // The callback is only stored here, never run, so no client ends until a test calls it.
  load_win32.RegisterWaitForSingleObject = [](PHANDLE wait, HANDLE object, WAITORTIMERCALLBACK callback,
                                              PVOID context, ULONG timeout_ms, ULONG flags) -> BOOL {
    Record("RegisterWaitForSingleObject", Label{"&wait"}, object, timeout_ms, flags);
    script.callback = callback;
    script.context = context;
    *wait = kFakeWait;
    return TRUE;
  };
  win32.ResumeThread = [](HANDLE thread) -> DWORD {
    Record("ResumeThread", thread);
    // The suspend count before the call: 1 means the thread was suspended once and runs now.
    return 1;
  };
  load_win32.PostQueuedCompletionStatus = [](HANDLE port, DWORD bytes, ULONG_PTR key,
                                             LPOVERLAPPED overlapped) -> BOOL {
    Record("PostQueuedCompletionStatus", port, bytes, key, overlapped);
    script.posted.push_back(key);
    return TRUE;
  };
  load_win32.GetQueuedCompletionStatus = [](HANDLE port, LPDWORD bytes, PULONG_PTR key,
                                            LPOVERLAPPED* overlapped, DWORD timeout_ms) -> BOOL {
    Record("GetQueuedCompletionStatus", port, timeout_ms);
    // An empty queue times out at once instead of blocking; the timeout asked for shows only in
    // the trace.
    if (script.posted.empty()) return FailWith(WAIT_TIMEOUT, FALSE);
    *bytes = 0;
    *key = script.posted.front();
    *overlapped = nullptr;
    script.posted.pop_front();
    return TRUE;
  };
  load_win32.UnregisterWaitEx = [](HANDLE wait, HANDLE completion) -> BOOL {
    Record("UnregisterWaitEx", wait, completion);
    return TRUE;
  };
  win32.GetExitCodeProcess = [](HANDLE process, LPDWORD exit_code) -> BOOL {
    Record("GetExitCodeProcess", process);
    *exit_code = 0xFFFFFFE6;
    return TRUE;
  };
  win32.TerminateProcess = [](HANDLE process, UINT exit_code) -> BOOL {
    Record("TerminateProcess", process, exit_code);
    return TRUE;
  };
  // Reports the object as signalled at once, so the waits after a termination cost the tests no
  // time.
  win32.WaitForSingleObject = [](HANDLE object, DWORD timeout_ms) -> DWORD {
    Record("WaitForSingleObject", object, timeout_ms);
    return WAIT_OBJECT_0;
  };
  win32.TerminateJobObject = [](HANDLE job, UINT exit_code) -> BOOL {
    Record("TerminateJobObject", job, exit_code);
    return TRUE;
  };
  // The clock, not traced: a second has a million ticks.
  load_win32.QueryPerformanceFrequency = [](LARGE_INTEGER* frequency) -> BOOL {
    frequency->QuadPart = kTicksPerSecond;
    return TRUE;
  };
  load_win32.QueryPerformanceCounter = [](LARGE_INTEGER* now) -> BOOL {
    now->QuadPart = script.ticks;
    return TRUE;
  };
}

// Gives each test a fresh script and the fakes. The load table is copied into real_ before
// InstallLoadFakes overwrites it and put back at the end. The script is reset in the constructor,
// so what a test sets in its body holds.
class LoadLayer : public FakeWin32Test {
 protected:
  LoadLayer() : real_(load_win32) {
    script = LoadScript();
    NameAddress(kFakeJob, "job");
    NameAddress(kFakePort, "port");
    NameAddress(kFakeWait, "wait");
    InstallLoadFakes();
  }
  ~LoadLayer() override { load_win32 = real_; }
  LoadLayer(const LoadLayer&) = delete;
  LoadLayer& operator=(const LoadLayer&) = delete;

 private:
  LoadCalls real_;
};

const wchar_t kProgram[] = L"C:\\bin\\vqPipeClient.exe";
const wchar_t kCommandLine[] = L"C:\\bin\\vqPipeClient.exe /SESSION_ID:LOAD1 /COMMAND:NO_OP";

// What Open asks for. The limits are set before any client exists. An invalid file handle with no
// existing port makes a new port tied to no file. The second limit flag keeps a crashed client
// from waiting at an error box.
Lines OpenCalls() {
  return {CallLine("CreateJobObjectW", nullptr, nullptr),
          CallLine("SetInformationJobObject", kFakeJob, static_cast<DWORD>(JobObjectExtendedLimitInformation),
                   static_cast<DWORD>(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                                      JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION),
                   static_cast<DWORD>(sizeof(JOBOBJECT_EXTENDED_LIMIT_INFORMATION))),
          CallLine("CreateIoCompletionPort", INVALID_HANDLE_VALUE, nullptr, 0, 1)};
}

// The job is joined directly after the suspended creation, with no ResumeThread between, so a
// client cannot start a process outside the job.
Lines CreateCalls() {
  return {CallLine("CreateProcessW", kProgram, kCommandLine, nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                   nullptr, nullptr, static_cast<DWORD>(sizeof(STARTUPINFOW))),
          CallLine("AssignProcessToJobObject", kFakeJob, kFakeProcess)};
}

// Works because wchar_t has 16 bits on Windows; the text is copied up to its terminator.
std::u16string Utf16(const wchar_t* text) { return reinterpret_cast<const char16_t*>(text); }

// Follows one client from creation to the closing of the platform. The expected lines only grow
// and are compared with the whole trace each time, so an extra call fails the test as well as a
// missing one.
TEST_F(LoadLayer, HoldsEachClientInAKillOnCloseJobBeforeItRunsAndTimesItsEndWhereItIsSeen) {
  Lines want = OpenCalls();
  {
    // The inner scope ends the platform before the last comparison, so that its closing calls are
    // in the trace by then.
    Win32LoadPlatform platform;
    uint32_t error = 0;
    ASSERT_TRUE(platform.Open(error));
    ASSERT_TRUE(platform.Create(0, Utf16(kProgram), Utf16(kCommandLine)).created);
    platform.Release(0);
    for (const std::string& line : CreateCalls()) want.push_back(line);
    // A process handle stays signalled after the end, so the wait must fire only once. Running the
    // callback in the wait thread spares the time stamp the delay of a queue. Registering before
    // ResumeThread means that even a client that ends at once is already watched.
    want.push_back(CallLine("RegisterWaitForSingleObject", Label{"&wait"}, kFakeProcess, INFINITE,
                            static_cast<DWORD>(WT_EXECUTEONLYONCE | WT_EXECUTEINWAITTHREAD)));
    want.push_back(CallLine("ResumeThread", kFakeThread));
    want.push_back(CallLine("CloseHandle", kFakeThread));
    EXPECT_EQ(want, CallTrace());

    // The thread pool sees the client end 2.5 s into the clock.
    script.ticks = 2500000;
    ASSERT_NE(nullptr, script.callback);
    // FALSE says that the object was signalled, not that the wait timed out. The clock moves on to
    // 2600000 before WaitForEnd, so an ended_us of 2500000 proves that the time was taken in the
    // callback and not when the end was fetched.
    script.callback(script.context, FALSE);
    script.ticks = 2600000;
    const std::optional<ClientEnd> end = platform.WaitForEnd(250);
    ASSERT_TRUE(end);
    EXPECT_EQ(0u, end->call);
    EXPECT_EQ(0xFFFFFFE6u, end->exit_code);
    EXPECT_EQ(2500000u, end->ended_us);
    // The first line comes from the callback, the others from WaitForEnd. The wait is unregistered
    // before the process handle is closed, because a handle must not be closed while a wait on it
    // is pending; INVALID_HANDLE_VALUE makes that call block until a running callback has
    // finished.
    for (const std::string& line :
         {CallLine("PostQueuedCompletionStatus", kFakePort, 0, 0, nullptr),
          CallLine("GetQueuedCompletionStatus", kFakePort, 250),
          CallLine("UnregisterWaitEx", kFakeWait, INVALID_HANDLE_VALUE),
          CallLine("GetExitCodeProcess", kFakeProcess), CallLine("CloseHandle", kFakeProcess)}) {
      want.push_back(line);
    }
    EXPECT_EQ(want, CallTrace());
    // The queue is empty again, so the same end is not given twice.
    EXPECT_FALSE(platform.WaitForEnd(10));
    want.push_back(CallLine("GetQueuedCompletionStatus", kFakePort, 10));
  }
  // At the end, what the clients started is ended with the job.
  for (const std::string& line : {CallLine("TerminateJobObject", kFakeJob, kLoadEndedExitCode),
                                  CallLine("CloseHandle", kFakePort), CallLine("CloseHandle", kFakeJob)}) {
    want.push_back(line);
  }
  EXPECT_EQ(want, CallTrace());
}

// The process exists by the time the assignment fails, so it has to be terminated, waited for and
// both its handles closed. No wait is registered and no thread resumed. The error reported is that
// of the assignment, although other calls follow it.
TEST_F(LoadLayer, AClientThatCannotJoinTheJobIsEndedBeforeItRuns) {
  script.assign_error = ERROR_ACCESS_DENIED;
  Win32LoadPlatform platform;
  uint32_t error = 0;
  ASSERT_TRUE(platform.Open(error));
  const CreateOutcome outcome = platform.Create(0, Utf16(kProgram), Utf16(kCommandLine));
  EXPECT_FALSE(outcome.created);
  EXPECT_EQ(static_cast<uint32_t>(ERROR_ACCESS_DENIED), outcome.system_error);
  Lines want = OpenCalls();
  for (const std::string& line : CreateCalls()) want.push_back(line);
  for (const std::string& line :
       {CallLine("TerminateProcess", kFakeProcess, kLoadEndedExitCode),
        CallLine("WaitForSingleObject", kFakeProcess, 5000), CallLine("CloseHandle", kFakeThread),
        CallLine("CloseHandle", kFakeProcess)}) {
    want.push_back(line);
  }
  // The platform is still alive here, so its own closing calls are not expected.
  EXPECT_EQ(want, CallTrace());
}

TEST_F(LoadLayer, AClientEndedAtItsLimitIsWaitedForAndItsLateEndIsNotGiven) {
  Win32LoadPlatform platform;
  uint32_t error = 0;
  ASSERT_TRUE(platform.Open(error));
  ASSERT_TRUE(platform.Create(7, Utf16(kProgram), Utf16(kCommandLine)).created);
  platform.Release(7);
  // Drops the lines of opening, creating and releasing, so that only what End does is compared.
  CallTrace().clear();
  platform.End(7);
  // Terminating only starts the end of a process, hence the wait of up to 5000 ms after it. The
  // exit code is not read, since the platform ended the client itself.
  EXPECT_EQ((Lines{CallLine("TerminateProcess", kFakeProcess, kLoadEndedExitCode),
                   CallLine("WaitForSingleObject", kFakeProcess, 5000),
                   CallLine("UnregisterWaitEx", kFakeWait, INVALID_HANDLE_VALUE),
                   CallLine("CloseHandle", kFakeProcess)}),
            CallTrace());
  // Its end, posted before the wait was ended, names a client no longer held.
  script.posted.push_back(7);
  // Key 7 is taken from the queue but matches no client any more, so WaitForEnd returns nothing
  // instead of a second end.
  EXPECT_FALSE(platform.WaitForEnd(10));
}

// Open has to report failure and pass the system's error on, since without its limits the job
// would not end the clients when it is closed.
TEST_F(LoadLayer, AJobThatCannotTakeItsLimitsIsRefusedWithTheSystemsError) {
  script.limit_error = ERROR_NOT_SUPPORTED;
  Win32LoadPlatform platform;
  uint32_t error = 0;
  EXPECT_FALSE(platform.Open(error));
  EXPECT_EQ(static_cast<uint32_t>(ERROR_NOT_SUPPORTED), error);
}

}  // namespace

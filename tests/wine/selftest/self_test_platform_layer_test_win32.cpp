// vqSelfTest's Win32 platform over fakes of its table of system calls: what
// it hands to the system to start a program in a job of its own, and how it
// ends what the program leaves. No call reaches the system.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/token_calls_win32.h"
#include "platform/win32/win32_calls.h"
#include "selftest/win32/self_test_calls_win32.h"
#include "selftest/win32/self_test_platform_win32.h"
#include "selftest/win32/self_test_system_win32.h"

namespace {

// Handles that the fakes give out; never real ones.
const HANDLE kJob = reinterpret_cast<HANDLE>(0x7F00);
// The fake CreateFileW gives this for every name but NUL, which gets kInput, so a test can tell
// which file became which standard handle.
const HANDLE kOutput = reinterpret_cast<HANDLE>(0x7F04);
const HANDLE kInput = reinterpret_cast<HANDLE>(0x7F08);
const HANDLE kProcess = reinterpret_cast<HANDLE>(0x7F0C);
const HANDLE kThread = reinterpret_cast<HANDLE>(0x7F10);
// Also the first identifier in the fake job's process list; the others follow in steps of 4.
constexpr DWORD kProcessId = 4242;

// What the fakes saw and what they answer.
struct World {
  std::vector<std::string> calls;
  DWORD limit_flags = 0;
  std::wstring application;
  std::wstring command_line;
  BOOL inherit = FALSE;
  DWORD creation_flags = 0;
  std::wstring environment;
  std::wstring directory;
  STARTUPINFOW startup{};
  LPPROC_THREAD_ATTRIBUTE_LIST startup_list = nullptr;
  LPPROC_THREAD_ATTRIBUTE_LIST attribute_list = nullptr;
  DWORD_PTR attribute = 0;
  std::vector<HANDLE> inherited;
  std::wstring output_file;
  bool assign_fails = false;
  DWORD other_processes = 0;
  UINT job_exit_code = 0;
  UINT process_exit_code = 0;
  DWORD exit_code = 0;
  // The system's processes as the snapshot lists them: {id, parent's id}.
  std::vector<std::pair<DWORD, DWORD>> listed;
  std::size_t next_listed = 0;
  std::vector<DWORD> terminated;
};

// The fakes are lambdas without captures, so what they share with the tests has to live outside
// them. SetUp resets it for each test.
World world;

// An environment block of these entries.
std::wstring Block(const std::vector<std::wstring>& entries) {
  // Each entry ends with its own null and one more null closes the block: {"A=1"} becomes A=1\0\0.
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  return block + L'\0';
}

// The environment block that the fakes give as the process's own.
const wchar_t kEnvironment[] = L"=C:=C:\\work\0Path=C:\\Windows\0temp=C:\\Old\0\0";

void InstallFakes() {
  win32.GetLastError = [] { return static_cast<DWORD>(ERROR_ACCESS_DENIED); };
  win32.CreateJobObjectW = [](LPSECURITY_ATTRIBUTES, LPCWSTR) {
    world.calls.push_back("CreateJobObjectW");
    return kJob;
  };
  win32.SetInformationJobObject = [](HANDLE, JOBOBJECTINFOCLASS type, LPVOID information, DWORD) {
    if (type == JobObjectExtendedLimitInformation) {
      world.limit_flags =
          static_cast<JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(information)->BasicLimitInformation.LimitFlags;
    }
    world.calls.push_back("SetInformationJobObject");
    return TRUE;
  };
  win32.CreateFileW = [](LPCWSTR name, DWORD, DWORD, LPSECURITY_ATTRIBUTES attributes, DWORD, DWORD, HANDLE) {
    const bool inheritable = attributes != nullptr && attributes->bInheritHandle;
    world.calls.push_back(std::string("CreateFileW") + (inheritable ? " inheritable" : ""));
    if (std::wstring(name) == L"NUL") return kInput;
    world.output_file = name;
    return kOutput;
  };
  selftest_win32.InitializeProcThreadAttributeList = [](LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD count, DWORD,
                                                        PSIZE_T size) {
    world.calls.push_back("InitializeProcThreadAttributeList " + std::to_string(count));
    *size = 64;
    return list != nullptr ? TRUE : FALSE;
  };
  selftest_win32.UpdateProcThreadAttribute = [](LPPROC_THREAD_ATTRIBUTE_LIST list, DWORD, DWORD_PTR attribute,
                                                PVOID value, SIZE_T size, PVOID, PSIZE_T) {
    world.calls.push_back("UpdateProcThreadAttribute");
    world.attribute_list = list;
    world.attribute = attribute;
    const auto* handles = static_cast<const HANDLE*>(value);
    world.inherited.assign(handles, handles + size / sizeof(HANDLE));
    return TRUE;
  };
  selftest_win32.DeleteProcThreadAttributeList = [](LPPROC_THREAD_ATTRIBUTE_LIST) {
    world.calls.push_back("DeleteProcThreadAttributeList");
  };
  selftest_win32.GetEnvironmentStringsW = [] { return const_cast<LPWCH>(kEnvironment); };
  selftest_win32.FreeEnvironmentStringsW = [](LPWCH) { return TRUE; };
  win32.CreateProcessW = [](LPCWSTR application, LPWSTR command_line, LPSECURITY_ATTRIBUTES,
                            LPSECURITY_ATTRIBUTES, BOOL inherit, DWORD flags, LPVOID environment,
                            LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION created) {
    world.calls.push_back("CreateProcessW");
    world.application = application;
    world.command_line = command_line;
    world.inherit = inherit;
    world.creation_flags = flags;
    const auto* block = static_cast<const wchar_t*>(environment);
    std::size_t length = 0;
    while (block[length] != L'\0' || block[length + 1] != L'\0') ++length;
    world.environment.assign(block, length + 2);
    world.directory = directory;
    world.startup = *startup;
    world.startup_list = startup->cb == sizeof(STARTUPINFOEXW)
                             ? reinterpret_cast<const STARTUPINFOEXW*>(startup)->lpAttributeList
                             : nullptr;
    *created = PROCESS_INFORMATION{kProcess, kThread, kProcessId, 1};
    return TRUE;
  };
  win32.AssignProcessToJobObject = [](HANDLE, HANDLE) {
    world.calls.push_back("AssignProcessToJobObject");
    return world.assign_fails ? FALSE : TRUE;
  };
  win32.ResumeThread = [](HANDLE) {
    world.calls.push_back("ResumeThread");
    return static_cast<DWORD>(1);
  };
  // The program itself, which may still be listed when it has just ended, and the others.
  selftest_win32.QueryInformationJobObject = [](HANDLE, JOBOBJECTINFOCLASS type, LPVOID information, DWORD,
                                                LPDWORD) {
    if (type != JobObjectBasicProcessIdList) return FALSE;
    auto* list = static_cast<JobProcessIds*>(information);
    list->assigned = world.other_processes + 1;
    list->listed = world.other_processes + 1;
    for (DWORD i = 0; i <= world.other_processes; ++i) list->ids[i] = kProcessId + 4 * i;
    return TRUE;
  };
  win32.TerminateJobObject = [](HANDLE, UINT code) {
    world.calls.push_back("TerminateJobObject");
    world.job_exit_code = code;
    return TRUE;
  };
  win32.TerminateProcess = [](HANDLE process, UINT code) {
    world.calls.push_back("TerminateProcess");
    world.process_exit_code = code;
    world.terminated.push_back(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(process) - 0x80000));
    return TRUE;
  };
  // A look whether a process has ended already finds it running.
  win32.WaitForSingleObject = [](HANDLE, DWORD timeout) {
    return static_cast<DWORD>(timeout == 0 ? WAIT_TIMEOUT : WAIT_OBJECT_0);
  };
  // Every process was created at its identifier's time, the program first.
  selftest_win32.GetProcessTimes = [](HANDLE process, LPFILETIME created, LPFILETIME, LPFILETIME,
                                      LPFILETIME) {
    const auto id =
        process == kProcess ? kProcessId : static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(process) - 0x80000);
    *created = FILETIME{id, 0};
    return TRUE;
  };
  win32.GetExitCodeProcess = [](HANDLE, LPDWORD code) {
    *code = world.exit_code;
    return TRUE;
  };
  // The others in the job: a program left running, and the console host.
  win32.OpenProcess = [](DWORD, BOOL, DWORD id) { return reinterpret_cast<HANDLE>(0x80000 + id); };
  win32.QueryFullProcessImageNameW = [](HANDLE process, DWORD, LPWSTR name, PDWORD size) {
    const bool host = (reinterpret_cast<ULONG_PTR>(process) - 0x80000 - kProcessId) % 8 == 0;
    const std::wstring image = host ? L"C:\\Windows\\System32\\conhost.exe" : L"C:\\T\\left.exe";
    image.copy(name, image.size());
    *size = static_cast<DWORD>(image.size());
    return TRUE;
  };
  // The snapshot lists world.listed; with nothing listed, there is none.
  selftest_win32.CreateToolhelp32Snapshot = [](DWORD, DWORD) {
    world.next_listed = 0;
    return world.listed.empty() ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(0x7F20);
  };
  selftest_win32.Process32FirstW = [](HANDLE snapshot, LPPROCESSENTRY32W entry) {
    world.next_listed = 0;
    return selftest_win32.Process32NextW(snapshot, entry);
  };
  selftest_win32.Process32NextW = [](HANDLE, LPPROCESSENTRY32W entry) {
    if (world.next_listed >= world.listed.size()) return FALSE;
    entry->th32ProcessID = world.listed[world.next_listed].first;
    entry->th32ParentProcessID = world.listed[world.next_listed].second;
    ++world.next_listed;
    return TRUE;
  };
  // No path has a long form of its own: each is taken as it is.
  selftest_win32.GetLongPathNameW = [](LPCWSTR, LPWSTR, DWORD) { return static_cast<DWORD>(0); };
  win32.GetCurrentProcessId = [] { return static_cast<DWORD>(1); };
  win32.CloseHandle = [](HANDLE) { return TRUE; };
}

class SelfTestPlatformLayer : public testing::Test {
 protected:
  void SetUp() override {
    world = World();
    InstallFakes();
  }
  void TearDown() override {
    selftest_win32 = saved_;
    win32 = saved_platform_;
  }

  static ProgramLaunch Launch() {
    ProgramLaunch launch;
    launch.program_path = "C:\\bundle\\t.exe";
    launch.arguments = {"--gtest_brief=1", "--gtest_output=xml:C:\\T\\a b\\results.xml"};
    launch.work_folder = "C:\\T\\a b\\";
    launch.temp_folder = "C:\\T\\a b\\temp\\";
    launch.output_file = "C:\\T\\a b\\output.txt";
    launch.results_file = "C:\\T\\a b\\results.txt";
    return launch;
  }

 private:
  // Copied while the fixture is constructed, which GoogleTest does before SetUp installs the
  // fakes, so TearDown puts back the original tables.
  const SelfTestCalls saved_ = selftest_win32;
  const Win32Calls saved_platform_ = win32;
};

TEST_F(SelfTestPlatformLayer, StartsTheProgramSuspendedInAKillOnCloseJobThenResumesIt) {
  Win32SelfTestPlatform platform(JobContainment::kNested);
  const LaunchOutcome launched = platform.Launch(Launch());
  ASSERT_TRUE(launched.started);
  EXPECT_EQ((std::vector<std::string>{
                "CreateFileW inheritable", "CreateFileW inheritable", "CreateJobObjectW",
                "SetInformationJobObject", "InitializeProcThreadAttributeList 1",
                "InitializeProcThreadAttributeList 1", "UpdateProcThreadAttribute", "CreateProcessW",
                "AssignProcessToJobObject", "ResumeThread", "DeleteProcThreadAttributeList"}),
            world.calls);
  // It inherits its standard handles and nothing else.
  EXPECT_EQ(static_cast<DWORD_PTR>(PROC_THREAD_ATTRIBUTE_HANDLE_LIST), world.attribute);
  EXPECT_EQ((std::vector<HANDLE>{kInput, kOutput}), world.inherited);
  EXPECT_NE(nullptr, world.startup_list);
  EXPECT_EQ(world.attribute_list, world.startup_list);
  EXPECT_EQ(
      static_cast<DWORD>(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION),
      world.limit_flags);
  EXPECT_EQ(L"C:\\bundle\\t.exe", world.application);
  EXPECT_EQ(L"\"C:\\bundle\\t.exe\" --gtest_brief=1 \"--gtest_output=xml:C:\\T\\a b\\results.xml\"",
            world.command_line);
  EXPECT_EQ(static_cast<DWORD>(CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW |
                               EXTENDED_STARTUPINFO_PRESENT),
            world.creation_flags);
  EXPECT_TRUE(world.inherit);
  EXPECT_EQ(L"C:\\T\\a b\\", world.directory);
  EXPECT_EQ(L"C:\\T\\a b\\output.txt", world.output_file);
  EXPECT_EQ(static_cast<DWORD>(STARTF_USESTDHANDLES), world.startup.dwFlags);
  EXPECT_EQ(kInput, world.startup.hStdInput);
  EXPECT_EQ(kOutput, world.startup.hStdOutput);
  EXPECT_EQ(kOutput, world.startup.hStdError);
  // TMP and TEMP name the program's temp folder, VQ_SELFTEST_RESULTS its
  // results file; the rest is kept.
  EXPECT_EQ(Block({L"=C:=C:\\work", L"Path=C:\\Windows", L"TEMP=C:\\T\\a b\\temp\\",
                   L"TMP=C:\\T\\a b\\temp\\", L"VQ_SELFTEST_RESULTS=C:\\T\\a b\\results.txt"}),
            world.environment);
}

// With silent breakaway the children are left out of the job, so only the program itself belongs
// to it. The other two limits stay as in the nested case.
TEST_F(SelfTestPlatformLayer, WithoutNestedJobsTheProgramsChildrenBreakAway) {
  Win32SelfTestPlatform platform(JobContainment::kChildrenBreakAway);
  ASSERT_TRUE(platform.Launch(Launch()).started);
  EXPECT_EQ(
      static_cast<DWORD>(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                         JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK),
      world.limit_flags);
}

TEST_F(SelfTestPlatformLayer, EndsTheJobAtTheLimitAndCountsWhatElseRanInIt) {
  Win32SelfTestPlatform platform(JobContainment::kNested);
  const LaunchOutcome launched = platform.Launch(Launch());
  // Drops the launch's calls, so that the list compared below holds only what Finish does.
  world.calls.clear();
  world.other_processes = 2;
  // The fake TerminateJobObject doesn't alter exit_code, so the test sets what the ended process
  // would report.
  world.exit_code = kEndedAtLimitExitCode;
  const FinishOutcome finished = platform.Finish(launched.run, true);
  EXPECT_EQ((std::vector<std::string>{"TerminateJobObject"}), world.calls);
  EXPECT_EQ(kEndedAtLimitExitCode, world.job_exit_code);
  // Two others were in the job, but the console host is not reported as something the program
  // left.
  EXPECT_EQ((std::vector<std::string>{"left.exe"}), finished.processes_ended);
  EXPECT_EQ(kEndedAtLimitExitCode, finished.exit_code);
  EXPECT_TRUE(finished.note.empty());
}

TEST_F(SelfTestPlatformLayer, EndsWhatAProgramThatHasEndedLeftRunning) {
  Win32SelfTestPlatform platform(JobContainment::kNested);
  const LaunchOutcome launched = platform.Launch(Launch());
  world.calls.clear();
  // One other process is enough for the job to be terminated, though false says that the limit was
  // not reached.
  world.other_processes = 1;
  const FinishOutcome finished = platform.Finish(launched.run, false);
  EXPECT_EQ((std::vector<std::string>{"TerminateJobObject"}), world.calls);
  EXPECT_EQ((std::vector<std::string>{"left.exe"}), finished.processes_ended);
}

// other_processes stays 0, so the job lists only the program's own identifier, which must not be
// taken for something left running.
TEST_F(SelfTestPlatformLayer, AProgramThatEndedWithNothingLeftIsNotEndedAgain) {
  Win32SelfTestPlatform platform(JobContainment::kNested);
  const LaunchOutcome launched = platform.Launch(Launch());
  world.calls.clear();
  world.exit_code = 1;
  const FinishOutcome finished = platform.Finish(launched.run, false);
  EXPECT_TRUE(world.calls.empty());
  EXPECT_TRUE(finished.processes_ended.empty());
  EXPECT_EQ(1u, finished.exit_code);
}

TEST_F(SelfTestPlatformLayer, AProgramThatCannotJoinTheJobStillRunsAndIsEndedByItself) {
  world.assign_fails = true;
  Win32SelfTestPlatform platform(JobContainment::kNested);
  const LaunchOutcome launched = platform.Launch(Launch());
  ASSERT_TRUE(launched.started);
  EXPECT_NE(world.calls.end(), std::find(world.calls.begin(), world.calls.end(), "ResumeThread"));
  world.calls.clear();
  const FinishOutcome finished = platform.Finish(launched.run, true);
  EXPECT_EQ((std::vector<std::string>{"TerminateProcess"}), world.calls);
  EXPECT_EQ(
      "ran outside a job of its own (system error 5): only what descends from it or runs from its folder was "
      "ended after it",
      finished.note);
}

// Where the children break away from the job, what descends from the
// program is ended after it wherever its program lies: a child, and its
// child listed before it; not a process that merely came later, nor the
// console host.
TEST_F(SelfTestPlatformLayer, WithoutNestedJobsEndsWhatDescendsFromTheProgram) {
  Win32SelfTestPlatform platform(JobContainment::kChildrenBreakAway);
  const LaunchOutcome launched = platform.Launch(Launch());
  ASSERT_TRUE(launched.started);
  // 4262 is left.exe, 4250 the console host (QueryFullProcessImageNameW's fake).
  world.listed = {{kProcessId + 30, kProcessId + 20},
                  {kProcessId + 20, kProcessId},
                  {kProcessId + 8, kProcessId},
                  {kProcessId + 40, 4}};
  platform.WaitForAnyEnd(0);
  world.calls.clear();
  const FinishOutcome finished = platform.Finish(launched.run, false);
  EXPECT_EQ((std::vector<DWORD>{kProcessId + 20, kProcessId + 30}), world.terminated);
  EXPECT_EQ((std::vector<std::string>{"left.exe", "left.exe"}), finished.processes_ended);
}

TEST(ProgramEnvironment, SetsTmpTempAndTheResultsFileWhateverTheirCaseAndAddsWhatIsMissing) {
  EXPECT_EQ(Block({L"A=1", L"TMP=X\\", L"TEMP=X\\", L"VQ_SELFTEST_RESULTS=X\\r.txt"}),
            ProgramEnvironment(Block({L"A=1", L"tmp=old", L"Temp=older"}).c_str(), L"X\\", L"X\\r.txt"));
  EXPECT_EQ(Block({L"TMP=X\\", L"TEMP=X\\", L"VQ_SELFTEST_RESULTS=r"}),
            ProgramEnvironment(L"", L"X\\", L"r"));
  // One that vqSelfTest was given (run by another vqSelfTest) is replaced.
  EXPECT_EQ(Block({L"VQ_SELFTEST_RESULTS=r", L"TMP=X\\", L"TEMP=X\\"}),
            ProgramEnvironment(Block({L"vq_selftest_results=old"}).c_str(), L"X\\", L"r"));
  // "=C:" entries are the drives' current directories, not variables.
  EXPECT_EQ(Block({L"=TMP=1", L"TMP=X\\", L"TEMP=X\\", L"VQ_SELFTEST_RESULTS=r"}),
            ProgramEnvironment(Block({L"=TMP=1"}).c_str(), L"X\\", L"r"));
}

// The runner reads its own token through the table it shares with the server
// kit: a token it may not open makes the report say that the rights are
// unknown, not guess them.
TEST(SelfTestSystemLayer, RightsAreUnknownWhenTheOwnTokenCannotBeOpened) {
  const TokenCalls real = token_win32;
  token_win32.OpenProcessToken = [](HANDLE, DWORD, PHANDLE) -> BOOL {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  };
  const std::vector<std::string> lines = SystemDescription(true, false);
  token_win32 = real;
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "rights: unknown"));
}

}  // namespace

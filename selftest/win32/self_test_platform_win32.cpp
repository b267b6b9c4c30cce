#include "selftest/win32/self_test_platform_win32.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <utility>

#include "platform/win32/win32_calls.h"
#include "selftest/command_line_quoting.h"
#include "selftest/test_results.h"
#include "selftest/win32/self_test_calls_win32.h"
#include "selftest/win32/self_test_processes_win32.h"
#include "selftest/win32/self_test_system_win32.h"

namespace {

// Bounds each wait for a process that was told to end, so that one that does not go away cannot
// hold up the run for good.
constexpr DWORD kEndWaitMs = 10000;
// WaitForMultipleObjects refuses more handles than this in one call.
constexpr DWORD kMostWaitHandles = MAXIMUM_WAIT_OBJECTS;

std::wstring UpperCase(std::wstring text) {
  for (wchar_t& unit : text) unit = static_cast<wchar_t>(std::towupper(unit));
  return text;
}

bool IsNamed(const std::wstring& entry, const wchar_t* name) {
  // The search starts at 1 because Windows keeps entries such as "=C:=C:\work", whose names begin
  // with an equals sign. For "Temp=x" the sign is found at 4 and "TEMP" is compared, so name must
  // be given in upper case.
  const std::size_t equals = entry.find(L'=', 1);
  return equals != std::wstring::npos && UpperCase(entry.substr(0, equals)) == name;
}

UniqueHandle KillOnCloseJob(JobContainment containment) {
  UniqueHandle job(win32.CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (containment == JobContainment::kChildrenBreakAway) {
    limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
  }
  if (!win32.SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
    return UniqueHandle();
  }
  return job;
}

UniqueHandle InheritableFile(const wchar_t* path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  return UniqueHandle(win32.CreateFileW(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        &inheritable, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

struct EndedProcess {
  DWORD id = 0;
  std::string program;
};

// The processes in the job other than the program itself and the console
// host that the system gives a program with a console of its own. A
// program that has just ended may still be listed for a moment, so it is
// left out by its identifier, not by a count.
std::vector<EndedProcess> OthersInJob(HANDLE job, DWORD program_id) {
  JobProcessIds processes{};
  if (!selftest_win32.QueryInformationJobObject(job, JobObjectBasicProcessIdList, &processes,
                                                sizeof(processes), nullptr)) {
    return {};
  }
  std::vector<EndedProcess> others;
  const DWORD listed = std::min<DWORD>(processes.listed, kJobProcessIdsListed);
  for (DWORD i = 0; i < listed; ++i) {
    const auto id = static_cast<DWORD>(processes.ids[i]);
    if (id == program_id) continue;
    const UniqueHandle process(win32.OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    // One that cannot be opened has ended already.
    if (!process) continue;
    const std::string program = FileNameOf(ImageOf(process.Get()));
    if (!IsConsoleHost(program)) others.push_back({id, program});
  }
  return others;
}

// The attribute list that lets a new process inherit these handles and no
// other; empty when the system cannot make one.
class InheritedHandles {
 public:
  InheritedHandles(HANDLE first, HANDLE second) : handles_{first, second} {
    SIZE_T size = 0;
    // This call is expected to fail: it is made only to learn how many bytes the list needs.
    selftest_win32.InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (size == 0 || !selftest_win32.InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    // Set only after the list is initialized, so that Delete never touches raw storage.
    list_ = list;
    // The list keeps a pointer to handles_ and does not copy the values, so the array must live as
    // long as the list. That is why it is a member and the class cannot be copied.
    if (!selftest_win32.UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_,
                                                  sizeof(handles_), nullptr, nullptr)) {
      Delete();
    }
  }
  ~InheritedHandles() { Delete(); }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list_; }

 private:
  void Delete() {
    if (list_ != nullptr) selftest_win32.DeleteProcThreadAttributeList(list_);
    list_ = nullptr;
  }

  HANDLE handles_[2];
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

std::wstring ProgramEnvironment(const wchar_t* block, const std::wstring& temp_folder,
                                const std::wstring& results_file) {
  std::vector<std::wstring> entries;
  for (const wchar_t* entry = block; entry != nullptr && *entry != L'\0'; entry += wcslen(entry) + 1) {
    entries.emplace_back(entry);
  }
  const std::pair<const wchar_t*, const std::wstring&> settings[] = {
      {L"TMP", temp_folder}, {L"TEMP", temp_folder}, {kResultsFileVariable, results_file}};
  for (const auto& setting : settings) {
    const wchar_t* name = setting.first;
    const std::wstring value = std::wstring(name) + L"=" + setting.second;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const std::wstring& entry) { return IsNamed(entry, name); });
    if (found != entries.end()) {
      *found = value;
    } else {
      entries.push_back(value);
    }
  }
  std::wstring environment;
  for (const std::wstring& entry : entries) {
    environment += entry;
    environment.push_back(L'\0');
  }
  environment.push_back(L'\0');
  return environment;
}

bool JobsNest() {
  std::wstring program(32768, L'\0');
  const DWORD length = win32.GetModuleFileNameW(nullptr, program.data(), 32768);
  if (length == 0 || length >= 32768) return false;
  program.resize(length);
  std::wstring command_line = L"\"" + program + L"\" --version";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  if (!win32.CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE,
                            CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &created)) {
    return false;
  }
  const UniqueHandle process(created.hProcess);
  const UniqueHandle thread(created.hThread);
  const UniqueHandle outer = KillOnCloseJob(JobContainment::kNested);
  const UniqueHandle inner = KillOnCloseJob(JobContainment::kNested);
  const bool nests = outer && inner && win32.AssignProcessToJobObject(outer.Get(), process.Get()) &&
                     win32.AssignProcessToJobObject(inner.Get(), process.Get());
  win32.TerminateProcess(process.Get(), 0);
  win32.WaitForSingleObject(process.Get(), kEndWaitMs);
  return nests;
}

LaunchOutcome Win32SelfTestPlatform::Launch(const ProgramLaunch& launch) {
  LaunchOutcome outcome;
  const std::wstring program = WideFromUtf8(launch.program_path);
  std::wstring command_line = WideFromUtf8(CommandLine(launch.program_path, launch.arguments));
  const std::wstring work_folder = WideFromUtf8(launch.work_folder);
  const UniqueHandle output =
      InheritableFile(WideFromUtf8(launch.output_file).c_str(), GENERIC_WRITE, CREATE_ALWAYS);
  const UniqueHandle input = InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING);
  if (!output || !input) {
    outcome.system_error = win32.GetLastError();
    return outcome;
  }
  LPWCH block = selftest_win32.GetEnvironmentStringsW();
  std::wstring environment =
      ProgramEnvironment(block, WideFromUtf8(launch.temp_folder), WideFromUtf8(launch.results_file));
  if (block != nullptr) selftest_win32.FreeEnvironmentStringsW(block);

  Run run;
  run.id = next_id_++;
  run.folder = work_folder;
  run.job = KillOnCloseJob(containment_);
  // Only these two handles: the program would otherwise also inherit what
  // vqSelfTest got from its own caller (a CI system's output pipe, say),
  // and a process that it leaves could hold that open.
  const InheritedHandles inherited(input.Get(), output.Get());
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof(startup);
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.Get();
  startup.StartupInfo.hStdOutput = output.Get();
  startup.StartupInfo.hStdError = output.Get();
  startup.lpAttributeList = inherited.List();
  DWORD flags = CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW;
  if (inherited.List() != nullptr) flags |= EXTENDED_STARTUPINFO_PRESENT;
  PROCESS_INFORMATION created{};
  if (!win32.CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, flags,
                            environment.data(), work_folder.c_str(), &startup.StartupInfo, &created)) {
    outcome.system_error = win32.GetLastError();
    return outcome;
  }
  run.process.process = UniqueHandle(created.hProcess);
  run.process.thread = UniqueHandle(created.hThread);
  run.process.process_id = created.dwProcessId;
  if (run.job && win32.AssignProcessToJobObject(run.job.Get(), created.hProcess)) {
    run.in_job = true;
  } else {
    run.note = "ran outside a job of its own (system error " + std::to_string(win32.GetLastError()) +
               "): only what descends from it or runs from its folder was ended after it";
  }
  if (!run.in_job || containment_ == JobContainment::kChildrenBreakAway) {
    run.family.emplace(created.dwProcessId, CreationTime(created.hProcess));
  }
  win32.ResumeThread(created.hThread);
  run.process.thread.Reset();
  outcome.started = true;
  outcome.run = run.id;
  runs_.push_back(std::move(run));
  return outcome;
}

void Win32SelfTestPlatform::LookAtFamilies() {
  std::vector<ProcessFamily*> families;
  for (Run& run : runs_) {
    if (run.family) families.push_back(&*run.family);
  }
  TakeALookInto(families);
}

int Win32SelfTestPlatform::WaitForAnyEnd(uint32_t timeout_ms) {
  if (runs_.empty()) return -1;
  LookAtFamilies();
  std::vector<HANDLE> processes;
  for (const Run& run : runs_) processes.push_back(run.process.process.Get());
  const auto count = static_cast<DWORD>(std::min<std::size_t>(processes.size(), kMostWaitHandles));
  const DWORD waited = win32.WaitForMultipleObjects(count, processes.data(), FALSE, timeout_ms);
  if (waited >= WAIT_OBJECT_0 && waited < WAIT_OBJECT_0 + count) return runs_[waited - WAIT_OBJECT_0].id;
  if (waited == WAIT_FAILED) {
    // Nothing to wait for that the system accepts: not seen, but never spin.
    win32.Sleep(std::min<uint32_t>(timeout_ms, 100));
  }
  return -1;
}

FinishOutcome Win32SelfTestPlatform::Finish(int id, bool at_limit) {
  FinishOutcome outcome;
  const auto found = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) { return run.id == id; });
  if (found == runs_.end()) return outcome;
  Run& run = *found;
  const HANDLE process = run.process.process.Get();
  // The last look, for what it started since the one before.
  if (run.family) LookAtFamilies();
  std::vector<DWORD> ended_ids;
  if (run.in_job) {
    for (EndedProcess& other : OthersInJob(run.job.Get(), run.process.process_id)) {
      ended_ids.push_back(other.id);
      outcome.processes_ended.push_back(std::move(other.program));
    }
    if (at_limit || !outcome.processes_ended.empty()) {
      win32.TerminateJobObject(run.job.Get(), kEndedAtLimitExitCode);
    }
  } else if (at_limit) {
    win32.TerminateProcess(process, kEndedAtLimitExitCode);
  }
  win32.WaitForSingleObject(process, kEndWaitMs);
  DWORD exit_code = 0;
  win32.GetExitCodeProcess(process, &exit_code);
  outcome.exit_code = exit_code;
  // What broke away from the job, or ran without one: wherever its program lies ...
  if (run.family) {
    for (std::string& program : EndDescendants(*run.family, ended_ids))
      outcome.processes_ended.push_back(std::move(program));
  }
  // ... and what runs from the program's folder, however it got there.
  for (std::string& program : EndProcessesInFolder(run.folder))
    outcome.processes_ended.push_back(std::move(program));
  outcome.note = run.note;
  runs_.erase(found);
  return outcome;
}

uint64_t Win32SelfTestPlatform::NowMs() { return win32.GetTickCount64(); }

bool Win32SelfTestPlatform::MakeFolder(const std::string& path) {
  return selftest_win32.CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr) ||
         win32.GetLastError() == ERROR_ALREADY_EXISTS;
}

std::optional<std::string> Win32SelfTestPlatform::ReadWholeFile(const std::string& path,
                                                                std::size_t most_bytes) {
  return ::ReadWholeFile(WideFromUtf8(path), most_bytes);
}

std::optional<FileEnd> Win32SelfTestPlatform::ReadFileEnd(const std::string& path, std::size_t most_bytes) {
  return ::ReadFileEnd(WideFromUtf8(path), most_bytes);
}

uint64_t Win32SelfTestPlatform::FileBytes(const std::string& path) { return ::FileBytes(WideFromUtf8(path)); }

void Win32SelfTestPlatform::Print(std::string_view line) { PrintLine(line); }

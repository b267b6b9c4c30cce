#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"
#include "selftest/process_family.h"
#include "selftest/self_test_platform.h"
#include "selftest/win32/self_test_processes_win32.h"

// How the test programs' processes are contained.
enum class JobContainment {
  // Each program in a kill-on-close job of its own, its children with it; a
  // program may still put its children into jobs of its own (nested jobs,
  // Windows 8 and later).
  kNested,
  // Where jobs do not nest (Windows 7), a program's children could not join
  // a job of the program's own while they are in the runner's: they break
  // away from it, and what is left of them is found by descent from the
  // program, wherever their programs lie, and by their folder.
  kChildrenBreakAway,
};

// The system's side of vqSelfTest's run. Each program is started suspended
// with its output going into its file, TMP and TEMP naming its temp folder,
// no console window, and no other handle inherited; put into a job that
// kills its processes when it is closed and lets none of them wait on an
// error box (JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION); then resumed.
// At its end (or its limit) the job is ended, and every process still
// running from the program's folder is ended too. Where the job does not
// hold the program's children (they break away, or the program is in no
// job of its own), the processes are looked at each time the runner waits,
// and what descends from the program is ended after it too.
class Win32SelfTestPlatform : public SelfTestPlatform {
 public:
  explicit Win32SelfTestPlatform(JobContainment containment) : containment_(containment) {}

  LaunchOutcome Launch(const ProgramLaunch& launch) override;
  int WaitForAnyEnd(uint32_t timeout_ms) override;
  FinishOutcome Finish(int run, bool at_limit) override;
  uint64_t NowMs() override;
  bool MakeFolder(const std::string& path) override;
  std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t most_bytes) override;
  std::optional<FileEnd> ReadFileEnd(const std::string& path, std::size_t most_bytes) override;
  uint64_t FileBytes(const std::string& path) override;
  void Print(std::string_view line) override;

 private:
  struct Run {
    int id = -1;
    UniqueHandle job;
    UniqueProcessInformation process;
    std::wstring folder;
    bool in_job = false;
    std::string note;
    // What descends from the program, where the job does not hold it.
    std::optional<ProcessFamily> family;
  };

  // Takes a look at the system's processes into each family.
  void LookAtFamilies();

  JobContainment containment_;
  std::vector<Run> runs_;
  int next_id_ = 0;
};

// JOBOBJECT_BASIC_PROCESS_ID_LIST with room for this many identifiers: the
// system's declares an array of one, beyond which the compiler may assume
// no element is read.
inline constexpr DWORD kJobProcessIdsListed = 256;
struct JobProcessIds {
  DWORD assigned;
  DWORD listed;
  ULONG_PTR ids[kJobProcessIdsListed];
};
static_assert(offsetof(JobProcessIds, ids) == offsetof(JOBOBJECT_BASIC_PROCESS_ID_LIST, ProcessIdList));

// The environment block of this process (each "NAME=value" ending with a
// zero, then one more zero), with TMP and TEMP (names compared without
// regard to case) set to temp_folder and kResultsFileVariable to
// results_file, added where missing.
std::wstring ProgramEnvironment(const wchar_t* block, const std::wstring& temp_folder,
                                const std::wstring& results_file);

// True where a process that is in a job can be put into a second one
// (nested jobs: Windows 8 and later). Tried on a suspended copy of
// vqSelfTest.exe that never runs.
bool JobsNest();

// vqSelfTest.exe itself, run from a folder of its own with a manifest and a
// fixture program beside it, as an integrator runs the unpacked bundle.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/process_walk_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kRunner[] = L"vqSelfTest.exe";
constexpr wchar_t kFixture[] = L"vq_selftest_fixture.exe";
// Outer bound on one whole run of the runner. It lies well above the 20 s that the first test
// accepts, so a run that is merely slow still ends and fails there with its output shown.
constexpr DWORD kRunBoundMs = 60000;

// Every outcome a test program can have.
const char kEveryOutcome[] =
    "# the fixture, as programs that pass, fail, hang, crash and leave a process behind\n"
    "passing\t30\tvq_selftest_fixture.exe\t--gtest_filter=Fixture.Passes:Fixture.Skips:"
    "Fixture.WritesIntoItsTempFolder:Fixture.SignalsAnInheritedEvent\n"
    "failing\t30\tvq_selftest_fixture.exe\t--gtest_filter=Fixture.Fails\n"
    "hanging\t2\tvq_selftest_fixture.exe\t--gtest_filter=Hang.*\n"
    "crashing\t30\tvq_selftest_fixture.exe\t--gtest_filter=Crash.*\n"
    "orphan\t30\tvq_selftest_fixture.exe\t--gtest_filter=Orphan.*\n"
    "missing\t30\tnot_there.exe\n";

// The default exit code equals the runner's code for success, so it says nothing until RunRunner
// has assigned it.
struct RunnerRun {
  DWORD exit_code = 0;
  std::string output;
};

// Programs and manifest, results, and scratch data each get a folder of their own, so a file that
// lands in the wrong place shows up as a failed check. TMP is changed for the whole process, so
// these tests cannot run side by side within one process.
class SelfTestRunner : public testing::Test {
 protected:
  // The runner's scratch folder goes into a temporary folder of the
  // test's own, which is removed with everything in it.
  void SetUp() override {
    ASSERT_TRUE(bundle_.CopyFromBuild(kRunner, kRunner));
    ASSERT_TRUE(bundle_.CopyFromBuild(kFixture, kFixture));
    wchar_t old[MAX_PATH + 1] = {};
    // A return of 0 means there is no value to put back; TearDown needs to know this apart from
    // the text itself.
    had_tmp_ = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1) != 0;
    old_tmp_ = old;
    ASSERT_TRUE(SetEnvironmentVariableW(L"TMP", temp_.Path().c_str()));
  }

  // A null value deletes the variable, so a TMP that was absent before is absent again instead of
  // empty. The temporary folders are members and go only after this, when the fixture object is
  // destroyed.
  void TearDown() override { SetEnvironmentVariableW(L"TMP", had_tmp_ ? old_tmp_.c_str() : nullptr); }

  void WriteManifest(const std::string& text) {
    ASSERT_TRUE(bundle_.WriteText(L"selftest-manifest.txt", text));
  }

  // The runner with arguments, from the results folder.
  RunnerRun RunRunner(const std::wstring& arguments) {
    // The current directory is the results folder, not the runner's own. The tests thus show that
    // the manifest is found beside the program while the results are written where it was started.
    RunnerRun run;
    run.exit_code =
        RunCapturingOutput(bundle_.File(kRunner), arguments, results_.Path(), kRunBoundMs, run.output);
    return run;
  }

  // The scratch folder that the runner's output names.
  static std::wstring ScratchFolder(const std::string& output) {
    const std::string label = "scratch folder: ";
    const std::size_t start = output.find(label);
    if (start == std::string::npos) return std::wstring();
    // The path may hold blanks; what follows it is " (removed afterwards)" or " (kept)".
    const std::size_t end = output.find(" (", start + label.size());
    const std::string folder = output.substr(start + label.size(), end - start - label.size());
    // Widens byte by byte, which suits a path in ASCII.
    return std::wstring(folder.begin(), folder.end());
  }

  TempFolder bundle_;
  TempFolder results_;
  TempFolder temp_;
  bool had_tmp_ = false;
  std::wstring old_tmp_;
};

// The elements of that name in the runner's JUnit file, each from its "<"
// to its end, in order; the file's layout is the runner's own, and no
// element holds another of its name.
std::vector<std::string> Elements(const std::string& xml, const std::string& name) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (true) {
    std::size_t open = xml.find("<" + name + " ", start);
    const std::size_t bare = xml.find("<" + name + ">", start);
    if (bare < open) open = bare;
    if (open == std::string::npos) return found;
    const std::size_t tag_end = xml.find('>', open);
    std::size_t end = std::string::npos;
    if (tag_end != std::string::npos && xml[tag_end - 1] == '/') {
      end = tag_end + 1;
    } else {
      const std::size_t close = xml.find("</" + name + ">", open);
      if (close != std::string::npos) end = close + name.size() + 3;
    }
    if (end == std::string::npos) return found;
    found.push_back(xml.substr(open, end - open));
    start = end;
  }
}

// The value of an attribute of the element's opening tag, as written (escaped).
std::string Attribute(const std::string& element, const std::string& name) {
  const std::string opening = element.substr(0, element.find('>'));
  const std::size_t at = opening.find(" " + name + "=\"");
  if (at == std::string::npos) return "(none)";
  const std::size_t start = at + name.size() + 3;
  return opening.substr(start, opening.find('"', start) - start);
}

// The text between the element's opening and closing tags, as written (escaped).
std::string Text(const std::string& element) {
  const std::size_t start = element.find('>') + 1;
  const std::size_t end = element.rfind("</");
  return end == std::string::npos || end < start ? std::string() : element.substr(start, end - start);
}

// The runner's two ways of holding the programs: in jobs that nest, and as
// where jobs do not nest (Windows 7), where a program's children break away
// from its job and are found by descent and by folder.
struct Containment {
  const char* name;
  const wchar_t* arguments;
  const char* jobs_line;
};

void PrintTo(const Containment& containment, std::ostream* out) { *out << containment.name; }

class SelfTestRunnerContainments : public SelfTestRunner, public testing::WithParamInterface<Containment> {};

INSTANTIATE_TEST_SUITE_P(
    Ways, SelfTestRunnerContainments,
    testing::Values(Containment{"NestedJobs", L"--jobs 3", "jobs: each test program in a job of its own"},
                    Containment{"ChildrenBreakAway", L"--jobs 3 --no-nested-jobs",
                                "which lets the processes it starts break away (--no-nested-jobs); those are "
                                "ended after it, found by descent from it and by their folder"}),
    CaseName());

// The orphan's program is the fixture in the bundle's folder, outside the
// scratch folder: on either way it is ended.
TEST_P(SelfTestRunnerContainments, RunsEveryProgramAndTellsEachOutcome) {
  WriteManifest(kEveryOutcome);
  // An inheritable handle that vqSelfTest inherits and its programs must not.
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  const UniqueHandle event(CreateEventW(&inheritable, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  ASSERT_TRUE(SetEnvironmentVariableW(L"VQ_FIXTURE_EVENT",
                                      std::to_wstring(reinterpret_cast<ULONG_PTR>(event.Get())).c_str()));
  const ULONGLONG start = GetTickCount64();
  const RunnerRun run = RunRunner(GetParam().arguments);
  const ULONGLONG elapsed = GetTickCount64() - start;
  EXPECT_EQ(1u, run.exit_code) << run.output;
  for (const char* line :
       {GetParam().jobs_line, "PASS   passing  4 tests, 1 skipped", "FAIL   failing  1 test, 1 failed",
        "HUNG   hanging  vq_selftest_fixture.exe did not end within its time limit of 2 s",
        "CRASH  crashing  vq_selftest_fixture.exe ended with exception 0xC0000005 and wrote no test",
        "PASS   orphan  1 test", "1 process it left running ended",
        "NOT STARTED  missing  not_there.exe could not be started (system error 2)",
        "vqSelfTest: 6 test programs, 9 tests: 4 failed in 4 programs, 1 skipped"}) {
    EXPECT_NE(std::string::npos, run.output.find(line)) << line << "\n" << run.output;
  }
  // The hanging program did not hold the others up beyond its limit.
  EXPECT_LT(elapsed, 20000u);
  SetEnvironmentVariableW(L"VQ_FIXTURE_EVENT", nullptr);
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(event.Get(), 0))
      << "a test program inherited a handle of vqSelfTest's caller";

  const std::string junit = ReadBytes(results_.File(L"selftest-results.xml"));
  const std::vector<std::string> root = Elements(junit, "testsuites");
  ASSERT_EQ(1u, root.size()) << junit;
  EXPECT_EQ("9", Attribute(root[0], "tests"));
  EXPECT_EQ("4", Attribute(root[0], "failures"));
  EXPECT_EQ("1", Attribute(root[0], "skipped"));
  const std::vector<std::string> suites = Elements(junit, "testsuite");
  ASSERT_EQ(6u, suites.size()) << junit;
  const std::vector<std::string> passing = Elements(suites[0], "testcase");
  ASSERT_EQ(4u, passing.size()) << suites[0];
  EXPECT_EQ("passing.Fixture", Attribute(passing[0], "classname"));
  ASSERT_EQ(1u, Elements(passing[1], "skipped").size()) << passing[1];
  EXPECT_EQ("not enforced by this system: the fixture's own reason",
            Attribute(Elements(passing[1], "skipped")[0], "message"));
  const std::vector<std::string> failures = Elements(suites[1], "failure");
  ASSERT_EQ(1u, failures.size()) << suites[1];
  EXPECT_NE(std::string::npos, Text(failures[0]).find("the fixture fails &lt;on purpose&gt; &amp; says so"))
      << failures[0];
  EXPECT_EQ(1u, Elements(suites[2], "system-out").size());

  const std::string report = ReadBytes(results_.File(L"selftest-report.txt"));
  EXPECT_NE(
      std::string::npos,
      report.find("Skipped (with the reason):\r\n  passing: Fixture.Skips: not enforced by this system: "
                  "the fixture's own reason\r\n"))
      << report;
  EXPECT_NE(std::string::npos, report.find("Failed:")) << report;
  EXPECT_NE(std::string::npos, report.find("Output of failing:")) << report;

  // The programs ran with TMP in the scratch folder, which is gone with all
  // they left there, and nothing of the fixture runs any more.
  const std::wstring scratch = ScratchFolder(run.output);
  ASSERT_FALSE(scratch.empty()) << run.output;
  EXPECT_EQ(0u, NormalisedPath(scratch).find(NormalisedPath(temp_.Path())));
  EXPECT_FALSE(FileExists(scratch));
  const std::vector<UniqueHandle> left = OpenRunningProcessesWhere(
      PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE,
      [](const std::wstring& image) { return image.find(L"VQ_SELFTEST_FIXTURE.EXE") != std::wstring::npos; });
  EXPECT_TRUE(left.empty());
}

// A program that floods its output is ended as what it is, the run goes
// on, both files are written with only the end of its output, and the
// scratch folder with the flood in it is gone.
TEST_F(SelfTestRunner, EndsAProgramThatFloodsItsOutputAndGoesOn) {
  WriteManifest(
      "flooding\t40\tvq_selftest_fixture.exe\t--gtest_filter=Flood.*\n"
      "passing\t30\tvq_selftest_fixture.exe\t--gtest_filter=Fixture.Passes\n");
  const ULONGLONG start = GetTickCount64();
  const RunnerRun run = RunRunner(L"");
  const ULONGLONG elapsed = GetTickCount64() - start;
  EXPECT_EQ(1u, run.exit_code) << run.output;
  for (const char* line :
       {"FLOOD  flooding  vq_selftest_fixture.exe printed more than 16 MiB and was ended",
        "PASS   passing  1 test", "vqSelfTest: 2 test programs, 2 tests: 1 failed in 1 program"}) {
    EXPECT_NE(std::string::npos, run.output.find(line)) << line << "\n" << run.output;
  }
  // Ended for its output, not at its time limit.
  EXPECT_LT(elapsed, 40000u);

  const std::string junit = ReadBytes(results_.File(L"selftest-results.xml"));
  const std::vector<std::string> suites = Elements(junit, "testsuite");
  ASSERT_FALSE(suites.empty()) << junit.substr(0, 2000);
  const std::vector<std::string> outputs = Elements(suites[0], "system-out");
  ASSERT_EQ(1u, outputs.size());
  EXPECT_EQ(0u, Text(outputs[0]).find("[... the first ")) << outputs[0].substr(0, 100);
  EXPECT_LE(Text(outputs[0]).size(), 64100u);
  EXPECT_LT(junit.size(), 100000u);
  const std::string report = ReadBytes(results_.File(L"selftest-report.txt"));
  EXPECT_NE(std::string::npos, report.find("Output of flooding:\r\n  [... the first "))
      << report.substr(0, 2000);
  EXPECT_LT(report.size(), 140000u);
  const std::wstring scratch = ScratchFolder(run.output);
  ASSERT_FALSE(scratch.empty()) << run.output;
  EXPECT_FALSE(FileExists(scratch));
}

// --scratch: the scratch folder is made where it says, not in TMP.
TEST_F(SelfTestRunner, MakesTheScratchFolderWhereItIsTold) {
  WriteManifest(kEveryOutcome);
  // Inside the test's TMP, but not where the runner would make it by TMP.
  const TempFolder chosen;
  const std::wstring without_backslash = chosen.Path().substr(0, chosen.Path().size() - 1);
  const RunnerRun run = RunRunner(L"--only passing --scratch \"" + without_backslash + L"\"");
  EXPECT_EQ(0u, run.exit_code) << run.output;
  const std::wstring scratch = ScratchFolder(run.output);
  ASSERT_FALSE(scratch.empty()) << run.output;
  EXPECT_EQ(0u, NormalisedPath(scratch).find(NormalisedPath(chosen.Path()))) << run.output;
  EXPECT_FALSE(FileExists(scratch));
}

TEST_F(SelfTestRunner, ListsAndRunsOnlyWhatItIsAskedTo) {
  WriteManifest(kEveryOutcome);
  const RunnerRun list = RunRunner(L"--list --only failing --only passing");
  EXPECT_EQ(0u, list.exit_code) << list.output;
  EXPECT_EQ(0u, list.output.find("passing  vq_selftest_fixture.exe --gtest_filter=Fixture.Passes"))
      << list.output;
  EXPECT_NE(std::string::npos,
            list.output.find("failing  vq_selftest_fixture.exe --gtest_filter=Fixture.Fails  "
                             "(time limit 30 s)"));
  EXPECT_EQ(std::string::npos, list.output.find("hanging"));
  EXPECT_FALSE(FileExists(results_.File(L"selftest-results.xml")));

  const RunnerRun only = RunRunner(L"--only passing --keep");
  EXPECT_EQ(0u, only.exit_code) << only.output;
  EXPECT_NE(std::string::npos,
            only.output.find("vqSelfTest: 1 test program, 4 tests: all passed (2 skipped)"))
      << only.output;
  // --keep: the scratch folder stays, with what the program left in it.
  const std::wstring scratch = ScratchFolder(only.output);
  ASSERT_FALSE(scratch.empty()) << only.output;
  EXPECT_TRUE(FileExists(scratch + L"passing\\temp\\fixture-was-here.txt")) << only.output;
  EXPECT_TRUE(FileExists(scratch + L"passing\\results.txt"));
  EXPECT_EQ(0u, NormalisedPath(scratch).find(NormalisedPath(temp_.Path())));
}

struct Refusal {
  const char* name;
  const char* manifest;  // null: none
  const wchar_t* arguments;
  DWORD exit_code;
  const char* says;
  // Compared both ways: false demands that the usage text is absent.
  bool prints_usage;
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of Refusal.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

// The base is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test.
class SelfTestRefusals : public SelfTestRunner, public testing::WithParamInterface<Refusal> {};

TEST_P(SelfTestRefusals, EndWithTheirOwnExitCodeAndRunNothing) {
  const Refusal& refusal = GetParam();
  if (refusal.manifest != nullptr) WriteManifest(refusal.manifest);
  const RunnerRun run = RunRunner(refusal.arguments);
  EXPECT_EQ(refusal.exit_code, run.exit_code) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(refusal.says)) << run.output;
  EXPECT_EQ(refusal.prints_usage, run.output.find("usage: vqSelfTest") != std::string::npos) << run.output;
  EXPECT_EQ(std::string::npos, run.output.find("PASS"));
  EXPECT_FALSE(FileExists(results_.File(L"selftest-results.xml")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SelfTestRefusals,
    testing::Values(Refusal{"UnknownOption", kEveryOutcome, L"--fast", 2,
                            "vqSelfTest: unknown argument \"--fast\"", true},
                    Refusal{"UnknownName", kEveryOutcome, L"--only nothing", 2,
                            "vqSelfTest: no test program named \"nothing\" (--list shows them)", true},
                    Refusal{"NoManifest", nullptr, L"", 3,
                            "selftest-manifest.txt: run the vqSelfTest.exe of an unpacked", false},
                    Refusal{"BrokenManifest", "a\t0\tx.exe\n", L"", 3,
                            "selftest-manifest.txt, line 1: the time limit", false},
                    Refusal{"ScratchFolderMissing", kEveryOutcome, L"--scratch C:\\no-such-folder-vq", 3,
                            "cannot make a scratch folder in C:\\no-such-folder-vq\\ (system error 3)",
                            false},
                    Refusal{"Help", nullptr, L"--help", 0, "Exit codes: 0 every test passed", true},
                    Refusal{"Version", nullptr, L"--version", 0, "vqSelfTest (", false}),
    CaseName());

}  // namespace

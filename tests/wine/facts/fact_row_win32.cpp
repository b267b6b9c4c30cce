/*
 * Turns the outcome of each row into a test result and, after the last test, into a table on
 * standard output. ReportFact leaves what was seen in a property or in a failure or skip message,
 * and RowLine later takes it from there, so the wording of the two must stay in step. The helpers
 * below give rows their names, texts and threads; both thread classes join on destruction.
 */
#include "fact_row_win32.h"

#include <cstdio>

namespace {

constexpr DWORD kServeWaitMs = 5000;
constexpr DWORD kPollMs = 10;

std::string RowLine(const testing::TestInfo& test) {
  const testing::TestResult& result = *test.result();
  std::string state = "holds";
  std::string seen;
  for (int i = 0; i < result.test_property_count(); ++i) {
    if (std::string(result.GetTestProperty(i).key()) == "seen") seen = result.GetTestProperty(i).value();
  }
  if (result.Skipped()) state = "not enforced by this system";
  // Tested after the skip, so a failure wins when a row has both.
  if (result.Failed()) state = "DOES NOT HOLD";
  // Without the property, the first part with a message that is not empty speaks for the row.
  for (int i = 0; i < result.total_part_count() && seen.empty(); ++i) {
    seen = result.GetTestPartResult(i).message();
  }
  // What the row's own failure or skip says, without GoogleTest's heading
  // and without the state that the line already gives.
  for (const char* heading : {"Failed\n", "not enforced by this system: "}) {
    if (seen.rfind(heading, 0) == 0) seen.erase(0, std::string(heading).size());
  }
  return "  " + std::string(test.name()) + ": " + state + "\n      " + seen;
}

}  // namespace

void ReportFact(const Fact& fact, const Observation& observation) {
  if (observation.holds) {
    testing::Test::RecordProperty("seen", observation.seen);
    return;
  }
  // GTEST_SKIP returns from this function, so the failure below is not reached. It does not return
  // from the calling test, which is why this call must come last there.
  if (!fact.wine_enforces && IsWine()) GTEST_SKIP() << "not enforced by this system: " << observation.seen;
  ADD_FAILURE() << "does not hold on this system: " << fact.statement << "; seen: " << observation.seen;
}

void FactTable::OnTestProgramStart(const testing::UnitTest&) {
  const std::string wine = WineVersion();
  std::printf("windows_facts: on %s\n", wine.empty() ? "Windows" : ("Wine " + wine).c_str());
  std::fflush(stdout);
}

void FactTable::OnTestProgramEnd(const testing::UnitTest& unit_test) {
  std::string table = "windows_facts: the rows\n";
  for (int i = 0; i < unit_test.total_test_suite_count(); ++i) {
    const testing::TestSuite& suite = *unit_test.GetTestSuite(i);
    if (std::string(suite.name()) != "WindowsFacts") continue;
    for (int j = 0; j < suite.total_test_count(); ++j) {
      // Rows that a filter left out did not run and have no outcome to show.
      if (suite.GetTestInfo(j)->should_run()) table += RowLine(*suite.GetTestInfo(j)) + "\n";
    }
  }
  std::fputs(table.c_str(), stdout);
  std::fflush(stdout);
}

std::wstring UniqueName(const std::wstring& part) {
  return L"VQFACTS" + std::to_wstring(GetCurrentProcessId()) + part;
}

std::wstring PipePath(const std::wstring& name) { return L"\\\\.\\pipe\\" + name; }

std::string Narrow(const std::wstring& text) {
  // WideCharToMultiByte rejects a length of 0, so empty text is answered here.
  if (text.empty()) return std::string();
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

std::string ErrorText(DWORD error) { return "error " + std::to_string(error); }

KitServer::KitServer(const std::wstring& session) : pipe_(PipePath(session)) {
  const std::u16string session_value(session.begin(), session.end());
  thread_ = std::thread([this, session_value] { server_.Serve(session_value, handler_); });
  const ULONGLONG start = GetTickCount64();
  while (GetTickCount64() - start < kServeWaitMs) {
    // While no pipe of this name exists the call fails at once instead of waiting, so the Sleep
    // below keeps the loop from spinning.
    if (WaitNamedPipeW(pipe_.c_str(), kPollMs)) {
      serving_ = true;
      return;
    }
    Sleep(kPollMs);
  }
}

KitServer::~KitServer() {
  // Must come before the join, which waits until Serve has returned.
  server_.Stop();
  thread_.join();
}

BoundedThread::BoundedThread(std::function<void()> work)
    : done_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  // The event exists before the thread starts. It is manual-reset, so Ended gives the same answer
  // however often it is asked.
  thread_ = std::thread([this, work = std::move(work)] {
    work();
    SetEvent(done_.Get());
  });
}

BoundedThread::~BoundedThread() { thread_.join(); }

bool BoundedThread::Ended(DWORD timeout_ms) const {
  return WaitForSingleObject(done_.Get(), timeout_ms) == WAIT_OBJECT_0;
}

HANDLE OpenPipeAsClient(const std::wstring& pipe, DWORD access) {
  return CreateFileW(pipe.c_str(), access, 0, nullptr, OPEN_EXISTING,
                     SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

// What the programs' entries hand to Windows at their end: the run's result
// as ExitProcess's code, the same 32 bits read unsigned, and the process-wide
// objects destroyed before, once.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "fake_calls_win32.h"
#include "platform/win32/process_exit_win32.h"

namespace {

class ProcessExitLayer : public FakeWin32Test {
 protected:
  ProcessExitLayer() {
    win32.ExitProcess = [](UINT exit_code) { Record("ExitProcess", exit_code); };
  }
};

struct ExitCase {
  const char* name;
  int result;      // what the run returned
  UINT exit_code;  // what ExitProcess receives
};

void PrintTo(const ExitCase& row, std::ostream* os) { *os << row.name; }

class ProcessExitCodes : public ProcessExitLayer, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(ProcessExitCodes, LeaveAsTheSame32BitsUnsigned) {
  EXPECT_EQ(GetParam().result, EndProcess(GetParam().result));
  EXPECT_EQ(Lines({CallLine("ExitProcess", GetParam().exit_code)}), CallTrace());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessExitCodes,
                         ::testing::Values(ExitCase{"Zero", 0, 0}, ExitCase{"AReply", 42, 42},
                                           ExitCase{"TheTerminatorsMinusOne", -1, 0xFFFFFFFF},
                                           ExitCase{"AnError", -7, 4294967289},
                                           ExitCase{"LowestReply", -2147483647 - 1, 0x80000000},
                                           ExitCase{"HighestReply", 2147483647, 0x7FFFFFFF}),
                         [](const ::testing::TestParamInfo<ExitCase>& row) {
                           return std::string(row.param.name);
                         });

// Counts its destructions, so that the holder's are seen.
struct Counted {
  explicit Counted(int& destroyed) : destroyed_(destroyed) {}
  ~Counted() { ++destroyed_; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int& destroyed_;
};

TEST_F(ProcessExitLayer, HeldObjectIsDestroyedOnlyByDestroy) {
  int destroyed = 0;
  {
    HeldUntilExit<Counted> held(destroyed);
    EXPECT_EQ(&destroyed, &held.Get().destroyed_);
    held.Destroy();
    EXPECT_EQ(1, destroyed);
  }
  // The holder's own end destroys nothing: no second destruction at exit.
  EXPECT_EQ(1, destroyed);
  EXPECT_TRUE(CallTrace().empty());
}

}  // namespace

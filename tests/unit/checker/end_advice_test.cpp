/*
 * Checks the advice that AdviseOnEnd gives for a server's exit code and the moment of its end, and
 * the form in which Hexadecimal writes such a code. Each table row is one run of the parameterized
 * test: the code and the moment go in, and the two texts of the advice must hold the row's texts.
 * The moment matters as well as the code, since the same code can get other advice at the start
 * than while clients are served.
 */
#include "checker/end_advice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each cause of a server's end that the checker can tell has advice of its
// own, which names that cause.
struct EndCase {
  const char* name;
  // Unsigned, so a negative exit code stands here as its two's complement: 0xFFFFFFF9 is -7 and
  // 0xFFFFFFF5 is -11.
  uint32_t exit_code;
  EndMoment moment;
  const char* seen;  // part of what the report says came
  const char* fix;   // part of what it says to change
};

// GoogleTest finds this overload by the parameter's type; without it a failing row would be shown
// as raw bytes.
void PrintTo(const EndCase& row, std::ostream* os) { *os << row.name; }

class EndAdvices : public testing::TestWithParam<EndCase> {};

TEST_P(EndAdvices, NameTheCause) {
  const EndCase& c = GetParam();
  const EndAdvice advice = AdviseOnEnd(c.exit_code, c.moment);
  // Looks for a part and not for equality, so the wording around it may change; on failure the
  // whole text is printed.
  EXPECT_NE(std::string::npos, advice.seen.find(c.seen)) << advice.seen;
  EXPECT_NE(std::string::npos, advice.fix.find(c.fix)) << advice.fix;
}

// Code 0xFFFFFFF5 comes twice: at the start the advice is to read the value of /SESSION_ID:, while
// serving it is to end only after /COMMAND:EXIT.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndAdvices,
    testing::Values(
        // clang-format off
        //      name                  exit_code    moment                     seen                                                      fix
        EndCase{"MissingDll",         0xC0000135,  EndMoment::kAtStart,       "status 0xC0000135 (a DLL that it needs was not found)",  "link the server statically"},
        EndCase{"MissingEntryPoint",  0xC0000139,  EndMoment::kAtStart,       "status 0xC0000139 (an entry point",                      "link the server statically"},
        EndCase{"WrongProcessor",     0xC000007B,  EndMoment::kAtStart,       "another processor",                                      "for the same processor"},
        EndCase{"CrashAtStart",       0xC0000005,  EndMoment::kAtStart,       "a crash: exception 0xC0000005 (access violation)",       "under a debugger"},
        EndCase{"CrashWhileServing",  0xC0000005,  EndMoment::kWhileServing,  "a crash: exception 0xC0000005",                          "under a debugger"},
        EndCase{"StackOverflow",      0xC00000FD,  EndMoment::kWhileServing,  "a crash: exception 0xC00000FD (stack overflow)",         "under a debugger"},
        EndCase{"UnknownException",   0xC0001234,  EndMoment::kWhileServing,  "a crash: exception 0xC0001234",                          "under a debugger"},
        EndCase{"CppException",       0xE06D7363,  EndMoment::kWhileServing,  "a C++ exception that nothing caught",                    "under a debugger"},
        EndCase{"PipeNameEmpty",      0xFFFFFFF9,  EndMoment::kAtStart,       "the exit code -7 (\"Pipe name empty\")",                 "read the value of /SESSION_ID:"},
        EndCase{"PipeRefused",        0xFFFFFFF5,  EndMoment::kAtStart,       "the exit code -11",                                      "read the value of /SESSION_ID:"},
        EndCase{"OtherCodeAtStart",   3,           EndMoment::kAtStart,       "the exit code 3",                                        "keep running after the start"},
        // An idle time of 0 ends the server by itself between two clients.
        EndCase{"EndsByItself",       0,           EndMoment::kWhileServing,  "the exit code 0, by itself while clients still came",    "an idle time of 0"},
        EndCase{"ContractCodeLater",  0xFFFFFFF5,  EndMoment::kWhileServing,  "the exit code -11, by itself",                           "end only after /COMMAND:EXIT"}),
    // clang-format on
    [](const testing::TestParamInfo<EndCase>& row) { return row.param.name; });

TEST(Hexadecimal, WritesEightDigits) {
  // Zero shows that leading zeros are written out.
  EXPECT_EQ("0x00000000", Hexadecimal(0));
  EXPECT_EQ("0xC0000135", Hexadecimal(0xC0000135));
}

}  // namespace

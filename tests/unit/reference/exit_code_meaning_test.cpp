/*
 * Checks the explanation that ExitCodeMeaning gives for an exit code. The same number can be a
 * server reply, a failure of the client itself or a crash, and it reads differently for the client
 * and for vqKillPID, so a row names the program along with the code. The rows look for parts of
 * the text, which leaves the wording around them free to change.
 */
#include "reference/run/exit_code_meaning.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MeaningCase {
  const char* name;
  uint32_t exit_code;
  ExitCodeOf program;
  // Matched with case, like the field below, so the capital in "A reply of the server" counts.
  const char* says;   // a part of the meaning
  const char* never;  // a part it must not have; "" for none
};

void PrintTo(const MeaningCase& row, std::ostream* os) { *os << row.name; }

class ExitCodeMeanings : public testing::TestWithParam<MeaningCase> {};

TEST_P(ExitCodeMeanings, SayWhatTheCodeCanBe) {
  const std::string meaning = ExitCodeMeaning(GetParam().exit_code, GetParam().program);
  EXPECT_NE(std::string::npos, meaning.find(GetParam().says)) << meaning;
  // Searching for an empty string succeeds at position 0 in any text, so a row without a forbidden
  // part has to skip the check or it would fail.
  if (*GetParam().never != '\0') {
    EXPECT_EQ(std::string::npos, meaning.find(GetParam().never)) << meaning;
  }
}

// Codes are unsigned here and explained as signed 32-bit numbers: 0xFFFFFFF7 is 4294967287, and
// less 4294967296 that is -9. 0x80000000 has its top bit set like the exception codes, yet it must
// be read as a clamped reply and not as a crash. For vqKillPID a crash code must not be blamed on
// a server reply, while the client's text for 0xC0000005 mentions both.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitCodeMeanings,
    testing::Values(
        MeaningCase{"Reply", 4242, ExitCodeOf::kClient, "A reply of the server, no error", ""},
        MeaningCase{"HighestReply", 2147483647, ExitCodeOf::kClient,
                    "2147483647 or more (the client clamps a larger reply", ""},
        // What a reply of -99999999999 reaches the caller as.
        MeaningCase{
            "LowestReply", 0x80000000u, ExitCodeOf::kClient,
            "Unknown error (-2147483648). A reply of the server of -2147483648 or below, which the client"
            " clamps",
            "crashed"},
        MeaningCase{"OwnFailure", 0xFFFFFFF7u, ExitCodeOf::kClient,
                    "Failed to call pipe (-9). The client's own", ""},
        MeaningCase{"ServerError", 0xFFFFFFE6u, ExitCodeOf::kClient,
                    "Function in module not found (-26). An error that the server replied", ""},
        MeaningCase{"NoRow", 0xFFFFFFDCu, ExitCodeOf::kClient,
                    "Unknown error (-36). A negative reply of the server without a row", ""},
        // A crash, and the reply that would give the same number.
        MeaningCase{
            "AccessViolation", 0xC0000005u, ExitCodeOf::kClient,
            "an exception code (0xC0000005, STATUS_ACCESS_VIOLATION: an invalid memory access): the process"
            " crashed or was ended by the system; not an error of the table. Or, less likely, a reply of"
            " the server of -1073741819: the client's log line then reads \"server reply -1073741819\"",
            ""},
        MeaningCase{"ProgramsOwnException", 0xE0000001u, ExitCodeOf::kClient,
                    "an exception code (0xE0000001, one that a program or library defines itself): the "
                    "process crashed",
                    ""},
        MeaningCase{"TerminatorNormal", 0xFFFFFFFFu, ExitCodeOf::kTerminator,
                    "-1: vqKillPID's normal exit code", ""},
        MeaningCase{"TerminatorCrash", 0xC00000FDu, ExitCodeOf::kTerminator, "STATUS_STACK_OVERFLOW",
                    "a reply of the server"},
        MeaningCase{"TerminatorOther", 0u, ExitCodeOf::kTerminator, "not an exit code of vqKillPID", ""}),
    [](const testing::TestParamInfo<MeaningCase>& row) { return std::string(row.param.name); });

}  // namespace

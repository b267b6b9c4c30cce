/*
 * Feeds manifest texts to ParseManifest and compares the outcome it returns. An accepted text has
 * ok set and gives its entries in the order of its lines; a refused one has ok unset, no entries
 * and an error that names the line where there is one to name. The tests of accepted texts assert
 * ok before they index the entries, with the error as the failure text. The refused texts are
 * parameters of one shared test body, fed by two instantiations.
 */
#include "selftest/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"

namespace {

TEST(Manifest, ReadsEveryEntryWithItsArgumentsInOrder) {
  // The text mixes what a reader must cope with: a comment, an empty line, CR LF and bare LF line
  // ends, and a last line with no line end. Three entries must remain, and no carriage return may
  // stick to a last field, such as the 1 of --gtest_brief=1.
  const ManifestOutcome read = ParseManifest(
      "# vqSelfTest manifest\r\n"
      "\r\n"
      "unit_tests\t120\tvq_unit_tests.exe\t--gtest_brief=1\r\n"
      "server_check\t180\tvq_server_wine_tests.exe\t--gtest_brief=1\t--gtest_filter=ServerChecker.*:Faults/"
      "*-*Late\n"
      "facts\t60\twindows_facts.exe");
  ASSERT_TRUE(read.ok) << read.error;
  // Asserted, not expected: the lines below index up to entry 2, which would read past the vector
  // if fewer came back.
  ASSERT_EQ(3u, read.entries.size());
  EXPECT_EQ("unit_tests", read.entries[0].name);
  EXPECT_EQ(120u, read.entries[0].time_limit_s);
  EXPECT_EQ("vq_unit_tests.exe", read.entries[0].program);
  EXPECT_EQ((std::vector<std::string>{"--gtest_brief=1"}), read.entries[0].arguments);
  EXPECT_EQ((std::vector<std::string>{"--gtest_brief=1", "--gtest_filter=ServerChecker.*:Faults/*-*Late"}),
            read.entries[1].arguments);
  EXPECT_EQ("windows_facts.exe", read.entries[2].program);
  EXPECT_TRUE(read.entries[2].arguments.empty());
}

TEST(Manifest, KeepsAnEmptyArgument) {
  // Two tabs in a row enclose an empty field, so the arguments are an empty one and then "last". A
  // reader that dropped empty fields would shift the arguments that follow.
  const ManifestOutcome read = ParseManifest("a\t1\ta.exe\t\tlast\n");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ((std::vector<std::string>{"", "last"}), read.entries[0].arguments);
}

struct RefusedManifest {
  const char* name;
  const char* text;
  const char* error;  // the start of the error
};

class RefusedManifests : public testing::TestWithParam<RefusedManifest> {};

TEST_P(RefusedManifests, NameTheLineAndWhy) {
  const ManifestOutcome read = ParseManifest(GetParam().text);
  EXPECT_FALSE(read.ok);
  // A refusal leaves nothing half read: in NameTwice the first line is good by itself, yet its
  // entry must not come back.
  EXPECT_TRUE(read.entries.empty());
  // find gives 0 when the error begins with the expected text, so a case can stop before wording
  // it does not care about. A text found further on, or not at all, fails.
  EXPECT_EQ(0u, read.error.find(GetParam().error)) << read.error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedManifests,
    testing::Values(RefusedManifest{"Empty", "", "no test program"},
                    RefusedManifest{"OnlyComments", "# nothing\n\n", "no test program"},
                    RefusedManifest{"TwoFields", "a\t1\n", "line 1: expected name"},
                    RefusedManifest{"SpacesForTabs", "a 1 a.exe\n", "line 1: expected name"},
                    RefusedManifest{"EmptyName", "\t1\ta.exe\n", "line 1: the name"},
                    RefusedManifest{"NameWithBlank", "a b\t1\ta.exe\n", "line 1: the name"},
                    RefusedManifest{"NameTwice", "a\t1\ta.exe\n#\na\t2\tb.exe\n",
                                    "line 3: the name a comes twice"},
                    RefusedManifest{"ZeroLimit", "a\t0\ta.exe\n", "line 1: the time limit \"0\""},
                    RefusedManifest{"LimitOverADay", "a\t86401\ta.exe\n", "line 1: the time limit"},
                    RefusedManifest{"NegativeLimit", "a\t-5\ta.exe\n", "line 1: the time limit"},
                    RefusedManifest{"LimitWithUnit", "a\t5s\ta.exe\n", "line 1: the time limit"},
                    RefusedManifest{"ProgramWithFolder", "a\t1\tbin\\a.exe\n", "line 1: the program"},
                    RefusedManifest{"ProgramWithDrive", "a\t1\tC:a.exe\n", "line 1: the program"},
                    RefusedManifest{"ProgramNotExe", "a\t1\ta.bat\n", "line 1: the program"},
                    RefusedManifest{"ProgramOnlyExe", "a\t1\t.exe\n", "line 1: the program"},
                    RefusedManifest{"ControlCharacter", "a\t1\ta.exe\t\x01\n", "line 1: a character"},
                    RefusedManifest{"NotAscii", "a\t1\ta.exe\t\xC3\xA4\n", "line 1: a character"}),
    CaseName());

// Each name is a folder of its own in the scratch folder: refused where it
// is not a plain folder name, or where Windows would take it for another's.
INSTANTIATE_TEST_SUITE_P(
    Names, RefusedManifests,
    testing::Values(
        RefusedManifest{"Dot", ".\t1\ta.exe\n", "line 1: the name \".\" ends with a dot"},
        RefusedManifest{"DotDot", "..\t1\ta.exe\n", "line 1: the name \"..\" ends with a dot"},
        RefusedManifest{"TrailingDot", "tests.\t1\ta.exe\n", "line 1: the name \"tests.\" ends with a dot"},
        RefusedManifest{"Separator", "a\\b\t1\ta.exe\n", "line 1: the name \"a\\b\" is not made of"},
        RefusedManifest{"Slash", "a/b\t1\ta.exe\n", "line 1: the name \"a/b\" is not made of"},
        RefusedManifest{"Stream", "a:b\t1\ta.exe\n", "line 1: the name \"a:b\" is not made of"},
        RefusedManifest{"Device", "nul\t1\ta.exe\n", "line 1: the name \"nul\" is a device's name"},
        RefusedManifest{"DeviceWithExtension", "CON.tests\t1\ta.exe\n",
                        "line 1: the name \"CON.tests\" is a device's name"},
        RefusedManifest{"SerialPort", "com1\t1\ta.exe\n", "line 1: the name \"com1\" is a device's name"},
        RefusedManifest{"PrinterPort", "Lpt9.x\t1\ta.exe\n",
                        "line 1: the name \"Lpt9.x\" is a device's name"},
        RefusedManifest{"Aux", "aux\t1\ta.exe\n", "line 1: the name \"aux\" is a device's name"},
        RefusedManifest{"OtherCase", "Unit\t1\ta.exe\nunit\t1\tb.exe\n",
                        "line 2: the name unit is Unit to the system, whose folder names ignore case"}),
    CaseName());

// The near misses of the refused names. A device's name counts up to the first dot and in either
// case, so CON.tests is refused, but con_tests and nul-x go on with another character, com10 has a
// digit too many and lpt has none. A dot is refused at the end of a name, not at its start or
// inside it.
TEST(Manifest, AcceptsNamesThatAreOnlyLikeDevicesOrDots) {
  const ManifestOutcome read = ParseManifest(
      ".hidden\t1\ta.exe\ncon_tests\t1\ta.exe\ncom10\t1\ta.exe\nnul-x\t1\ta.exe\na.b\t1\ta.exe\n"
      "lpt\t1\ta.exe\n");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(6u, read.entries.size());
}

// 86400 s is 24 * 60 * 60, the largest limit taken, and the ending .exe is matched without regard
// to case.
TEST(Manifest, AcceptsTheLongestLimitAndAnUpperCaseExe) {
  const ManifestOutcome read = ParseManifest("a\t86400\tA.EXE\n");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(86400u, read.entries[0].time_limit_s);
}

}  // namespace

/*
 * Builds program results from GoogleTest's XML and from the way a process ended, writes them as
 * JUnit XML and reads that text back with ReadXml. Attributes and texts are thus compared after
 * unescaping, which also shows that the output is well-formed. XmlEscaped is tested on its own for
 * bytes that XML cannot hold.
 */
#include "selftest/junit_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "google_test_sample.h"
#include "selftest/xml_reader.h"

namespace {

// The first program has the four sample cases, the second timed out without XML and gets one
// failed case from ReadProgramResult. That makes 4 + 1 = 5 tests, and the sample's one failure
// plus the time-out make 2 failures.
std::vector<ProgramResult> TwoPrograms() {
  ProgramEnd failed_end;
  failed_end.exit_code = 1;
  failed_end.elapsed_ms = 2500;
  ProgramResult failed = ReadProgramResult(ManifestEntry{"first", 60, "first.exe", {}}, failed_end,
                                           std::string(kGoogleTestXml), "printed <stuff> & \x01\xFF more");
  ProgramEnd hung_end;
  hung_end.kind = ProgramEnd::Kind::kTimedOut;
  hung_end.elapsed_ms = 60000;
  ProgramResult hung =
      ReadProgramResult(ManifestEntry{"second", 60, "second.exe", {}}, hung_end, std::nullopt, "");
  return {failed, hung};
}

TEST(JUnitXml, HoldsEveryCaseOfEveryProgramWithItsCounts) {
  const XmlOutcome read = ReadXml(JUnitXml(TwoPrograms()));
  ASSERT_TRUE(read.ok) << read.error;
  const XmlElement& root = read.root;
  EXPECT_EQ("testsuites", root.name);
  EXPECT_EQ("5", *root.Attribute("tests"));
  EXPECT_EQ("2", *root.Attribute("failures"));
  // Skips and DISABLED_Off of the sample: a disabled test counts as skipped.
  EXPECT_EQ("2", *root.Attribute("skipped"));
  EXPECT_EQ("0", *root.Attribute("errors"));
  // 2500 ms + 60000 ms, written in seconds with three decimals.
  EXPECT_EQ("62.500", *root.Attribute("time"));
  const std::vector<const XmlElement*> suites = root.Children("testsuite");
  ASSERT_EQ(2u, suites.size());
  EXPECT_EQ("first", *suites[0]->Attribute("name"));
  EXPECT_EQ("4", *suites[0]->Attribute("tests"));
  EXPECT_EQ("2.500", *suites[0]->Attribute("time"));

  const std::vector<const XmlElement*> cases = suites[0]->Children("testcase");
  ASSERT_EQ(4u, cases.size());
  // The manifest's name stands before the suite, which keeps suites of the same name in two
  // programs apart.
  EXPECT_EQ("first.Suite", *cases[0]->Attribute("classname"));
  EXPECT_EQ("Passes", *cases[0]->Attribute("name"));
  EXPECT_EQ("0.004", *cases[0]->Attribute("time"));
  EXPECT_TRUE(cases[0]->children.empty());
  const XmlElement& failure = *cases[1]->Children("failure")[0];
  // The message joins the location and the first line of the text; the element's text keeps all
  // lines.
  EXPECT_EQ("t.cpp:3: Expected equality of these values:", *failure.Attribute("message"));
  EXPECT_EQ("t.cpp:3\nExpected equality of these values:\na <b> & \"c\"", failure.text);
  EXPECT_EQ("not enforced by this system: seen x", *cases[2]->Children("skipped")[0]->Attribute("message"));

  // The program that did not pass carries its output, made fit for XML.
  ASSERT_EQ(1u, suites[0]->Children("system-out").size());
  // The control character and the byte 0xFF, which is never valid in UTF-8, give one question mark
  // each.
  EXPECT_EQ("printed <stuff> & ?? more", suites[0]->Children("system-out")[0]->text);
  const XmlElement& hung = *suites[1]->Children("testcase")[0];
  EXPECT_EQ("second.second.exe", *hung.Attribute("classname"));
  EXPECT_EQ("second.exe did not end within its time limit of 60 s and was ended",
            *hung.Children("failure")[0]->Attribute("message"));
}

// The end keeps its defaults, which stand for a normal exit with code 0.
TEST(JUnitXml, APassingProgramCarriesNoOutput) {
  ProgramEnd end;
  const ProgramResult passed =
      ReadProgramResult(ManifestEntry{"p", 1, "p.exe", {}}, end,
                        std::string("<testsuites><testsuite name=\"S\"><testcase name=\"T\" status=\"run\" "
                                    "result=\"completed\" time=\"0\"/></testsuite></testsuites>"),
                        "lots of output");
  EXPECT_EQ(std::string::npos, JUnitXml({passed}).find("system-out"));
}

TEST(XmlEscaped, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  EXPECT_EQ("a&lt;b&gt;c&amp;d&quot;e'f", XmlEscaped("a<b>c&d\"e'f"));
  EXPECT_EQ("tab\tlf\ncr\r", XmlEscaped("tab\tlf\ncr\r"));
  // The length is given because the text starts with a NUL, which would end a plain C string at
  // once.
  EXPECT_EQ("??", XmlEscaped(std::string("\x00\x1F", 2)));
  // Whole characters of two, three and four bytes stay.
  EXPECT_EQ("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", XmlEscaped("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
  // A lone continuation byte, a cut sequence, an overlong form and a surrogate are no characters.
  EXPECT_EQ("?", XmlEscaped("\x80"));
  // Leaves the first character unchecked; the 0x82 must give a question mark and the x after the
  // cut sequence must survive.
  EXPECT_EQ("?x", XmlEscaped("\xE2\x82x").substr(1));
  // Each byte of a refused sequence is replaced by itself: two marks here, three for the surrogate
  // below.
  EXPECT_EQ("??", XmlEscaped("\xC0\xAF"));
  EXPECT_EQ("???", XmlEscaped("\xED\xA0\x80"));
}

}  // namespace

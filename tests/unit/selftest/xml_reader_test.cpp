/*
 * Runs ReadXml over whole documents and checks the tree it returns, or its refusal. Good documents
 * are walked from the root through Children and Attribute, and read.ok is asserted first so that a
 * failure prints read.error instead of going on with a wrong tree. Broken documents form a table,
 * and each refusal must name a byte position.
 */
#include "selftest/xml_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "case_name.h"
#include "google_test_sample.h"

namespace {

TEST(XmlReader, ReadsGoogleTestsDocument) {
  const XmlOutcome read = ReadXml(kGoogleTestXml);
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ("testsuites", read.root.name);
  // The counts are asserted, not just expected, because the lines after them index into these
  // lists.
  ASSERT_EQ(2u, read.root.Children("testsuite").size());
  const XmlElement& suite = *read.root.Children("testsuite")[0];
  EXPECT_EQ("Suite", *suite.Attribute("name"));
  ASSERT_EQ(2u, suite.Children("testcase").size());
  EXPECT_EQ("0.004", *suite.Children("testcase")[0]->Attribute("time"));
  const XmlElement& failure = *suite.Children("testcase")[1]->Children("failure")[0];
  EXPECT_EQ("t.cpp:3\nExpected equality of these values:\na <b> & \"c\"", *failure.Attribute("message"));
  EXPECT_EQ("t.cpp:3\nExpected equality of these values:\na <b> & \"c\"", failure.text);
  EXPECT_EQ(nullptr, failure.Attribute("missing"));
}

// Numbers become UTF-8 by their size: &#228; gives two bytes, &#x20AC; three and &#x1F600; four.
// The text is joined from the pieces around comments and the processing instruction: t, then <
// from &lt;, then the raw &lt; of the CDATA section, then A from &#65;.
TEST(XmlReader, ResolvesReferencesToUtf8AndKeepsCdataAsIs) {
  const XmlOutcome read = ReadXml(
      "<!-- first --><a x='&#228;&#x20AC;&#x1F600;' y=\"'\">t&lt;<![CDATA[&lt;]]><?pi?><!-- c "
      "-->&#65;<b/></a>\n");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", *read.root.Attribute("x"));
  EXPECT_EQ("'", *read.root.Attribute("y"));
  EXPECT_EQ("t<&lt;A", read.root.text);
  ASSERT_EQ(1u, read.root.children.size());
  EXPECT_EQ("b", read.root.children[0].name);
}

struct BrokenXml {
  const char* name;
  std::string text;
};

// Elements opened depth times, never closed.
std::string Nested(int depth) {
  std::string nested;
  for (int i = 0; i < depth; ++i) nested += "<a>";
  return nested;
}

class BrokenDocuments : public testing::TestWithParam<BrokenXml> {};

TEST_P(BrokenDocuments, AreRefusedWithAPlace) {
  const XmlOutcome read = ReadXml(GetParam().text);
  EXPECT_FALSE(read.ok);
  EXPECT_NE(std::string::npos, read.error.find(" at byte ")) << read.error;
}

// 0xD800 is half of a surrogate pair and 0x110000 is one past the last code point, 0x10FFFF, so
// neither may become UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenDocuments,
    testing::Values(BrokenXml{"Empty", ""}, BrokenXml{"OnlyDeclaration", "<?xml version=\"1.0\"?>"},
                    BrokenXml{"CutShort", std::string(kGoogleTestXml).substr(0, 400)},
                    BrokenXml{"OtherClosingTag", "<a><b></a></b>"}, BrokenXml{"TwoRoots", "<a/><b/>"},
                    BrokenXml{"TextAfterRoot", "<a/>x"}, BrokenXml{"UnquotedValue", "<a x=1/>"},
                    BrokenXml{"NoEquals", "<a x \"1\"/>"}, BrokenXml{"LessThanInValue", "<a x=\"<\"/>"},
                    BrokenXml{"UnknownEntity", "<a>&nbsp;</a>"}, BrokenXml{"ReferenceToZero", "<a>&#0;</a>"},
                    BrokenXml{"ReferenceToSurrogate", "<a>&#xD800;</a>"},
                    BrokenXml{"ReferenceBeyondUnicode", "<a>&#x110000;</a>"},
                    BrokenXml{"UnterminatedCdata", "<a><![CDATA[x</a>"},
                    BrokenXml{"UnterminatedComment", "<a><!-- x</a>"},
                    BrokenXml{"DeeplyNested", Nested(100)}),
    CaseName());

}  // namespace

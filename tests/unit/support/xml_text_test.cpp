#include "support/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlEscaped, EscapesMarkupAndReplacesWhatXmlCannotHold) {
  EXPECT_EQ("a&lt;b&gt;c&amp;d&quot;e'f", XmlEscaped("a<b>c&d\"e'f"));
  EXPECT_EQ("tab\tlf\ncr\r", XmlEscaped("tab\tlf\ncr\r"));
  EXPECT_EQ("??", XmlEscaped(std::string("\x00\x1F", 2)));
  // Whole characters of two, three and four bytes stay.
  EXPECT_EQ("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", XmlEscaped("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"));
  // A lone continuation byte, a cut sequence, an overlong form and a surrogate are no characters.
  EXPECT_EQ("?", XmlEscaped("\x80"));
  EXPECT_EQ("?x", XmlEscaped("\xE2\x82x").substr(1));
  EXPECT_EQ("??", XmlEscaped("\xC0\xAF"));
  EXPECT_EQ("???", XmlEscaped("\xED\xA0\x80"));
}

}  // namespace

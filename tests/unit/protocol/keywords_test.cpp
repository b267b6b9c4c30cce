// The shared keyword table: the server and older clients spell these exactly
// so, and a lookup relies on no keyword being the start of another.
#include "protocol/keywords.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using vq::kAllKeywords;

namespace {

// Compares the whole table at once, so a missing, added, moved or respelled keyword fails, and so
// does a lost colon.
TEST(KeywordTable, HoldsEveryKeywordInTheSharedOrder) {
  const std::vector<std::u16string> expected = {u"/KILL_PID_TIMEOUT:",
                                                u"/KILL_PID:",
                                                u"/SESSION_ID:",
                                                u"/COMMAND:",
                                                u"/IN_FILE:",
                                                u"/OUT_FILE:",
                                                u"/INTERNALCUSTOMERID:",
                                                u"/CLIENT_LOG_FILE:",
                                                u"/CACHE_WND_FOR_BMP_OUTPUT_3D:",
                                                u"/PRODUCT_HANDLE:",
                                                u"/VIEW_DIR:",
                                                u"/PHL_HIDDEN_LINES:",
                                                u"/INTERNAL_TEST_CACHING:"};
  const std::vector<std::u16string> table(std::begin(kAllKeywords), std::end(kAllKeywords));
  EXPECT_EQ(expected, table);
}

TEST(KeywordTable, KeywordsAreUpperCaseAndNoneBeginsAnother) {
  for (const char16_t* keyword : kAllKeywords) {
    const std::u16string text(keyword);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    // An ASSERT, because front() and back() on an empty string are undefined. Two units are the
    // least that can hold both the slash and the colon.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(u'/', text.front());
    EXPECT_EQ(u':', text.back());
    for (char16_t unit : text) EXPECT_FALSE(unit >= u'a' && unit <= u'z');
    for (const char16_t* other : kAllKeywords) {
      // Compares addresses, not text, to pass over the entry itself.
      if (other != keyword) {
        // rfind with position 0 can match nowhere but at the start, so a result of 0 means that
        // the other keyword begins with this one. /KILL_PID: and /KILL_PID_TIMEOUT: share nine
        // units and part at the tenth, a colon against an underscore. The colon is thus what keeps
        // them apart.
        EXPECT_NE(0u, std::u16string(other).rfind(text, 0)) << "begins another";
      }
    }
  }
}

}  // namespace

/*
 * Checks the text that vqPipeError::message makes for a code: a line feed, the message from the
 * table or "Unknown error", then the code in parentheses and a full stop. The caller supplies the
 * string that holds the text, and the returned pointer leads into that string. The table below
 * pins the wording for each listed code, and the last two tests cover the length of the number
 * part and the reuse of one string.
 */
#include "errors/pipe_error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.h"

namespace {

struct Rendering {
  int32_t code;
  std::u16string text;
};

// Prints the code alone, as it is enough to identify the row in a failure message.
std::ostream& operator<<(std::ostream& out, const Rendering& rendering) { return out << rendering.code; }

std::string NameOfCase(const Rendering& rendering) {
  // Widened before negation, because the smallest int32_t has no positive counterpart in 32 bits.
  // It becomes Minus2147483648; a minus sign itself is not allowed in a test name.
  const int64_t magnitude = rendering.code < 0 ? -int64_t{rendering.code} : int64_t{rendering.code};
  return (rendering.code < 0 ? "Minus" : "Code") + std::to_string(magnitude);
}

class PipeErrorMessageTest : public testing::TestWithParam<Rendering> {};

TEST_P(PipeErrorMessageTest, RendersTheMessageAndTheCode) {
  // Starts with other content, which must be gone afterwards.
  std::u16string shared_text = u"previous";
  const char16_t* text = vqPipeError::message(GetParam().code, shared_text);
  // Compares the characters, while the next check compares two addresses: the result must be the
  // string's own buffer, not a copy or a table entry. It is therefore valid only as long as that
  // string lives unchanged.
  EXPECT_EQ(GetParam().text, text);
  EXPECT_EQ(shared_text.c_str(), text);
}

// Texts are compared unit by unit, so a change of wording in the table has to be made here too.
// The codes without a row include gaps inside the range (-4, -6, -36), the neighbours of -10000
// and both ends of int32_t.
INSTANTIATE_TEST_SUITE_P(
    Table, PipeErrorMessageTest,
    testing::Values(
        Rendering{0, u"\nNo error (0)."}, Rendering{-2, u"\nFatal error (-2)."},
        Rendering{-3, u"\nIncorrect vqApi version (-3)."}, Rendering{-7, u"\nPipe name empty (-7)."},
        Rendering{-8, u"\nPipe parameter too long (-8)."}, Rendering{-9, u"\nFailed to call pipe (-9)."},
        Rendering{-10, u"\nFailed to start application (-10)."},
        Rendering{-11, u"\nFailed to connect to pipe (-11)."},
        Rendering{-12, u"\nFailed to read pipe (-12)."}, Rendering{-13, u"\nFailed to write pipe (-13)."},
        Rendering{-14, u"\nFailed to initialize vqApi (-14)."}, Rendering{-15, u"\nPointer NULL (-15)."},
        Rendering{-16, u"\nFailed to read xml file (-16)."},
        Rendering{-17, u"\nFailed to create dimensional drawing (-17)."},
        Rendering{-18, u"\nFile name empty (-18)."}, Rendering{-19, u"\nFailed to oppen model (-19)."},
        Rendering{-20, u"\nProduct configuration failed (-20)."},
        Rendering{-21, u"\nInvalid product handle (-21)."},
        Rendering{-22, u"\nFailed to set language (-22)."}, Rendering{-23, u"\nUnknown start mode (-23)."},
        Rendering{-24, u"\nFailed to create file (-24)."},
        Rendering{-25, u"\nFailed to get module handle (-25)."},
        Rendering{-26, u"\nFunction in module not found (-26)."}, Rendering{-27, u"\nFile not found (-27)."},
        Rendering{-28, u"\nFailed to enabe geometry caching 3D (-28)."},
        Rendering{-29, u"\nFailed to disable geometry caching 3D (-29)."},
        Rendering{-30, u"\nFailed to set folder for geometry caching 3D (-30)."},
        Rendering{-31, u"\nFailed to enabe caching (-31)."},
        Rendering{-32, u"\nFailed to disable caching (-32)."},
        Rendering{-33, u"\nFailed to set folder for caching (-33)."},
        Rendering{-34, u"\nFailed some files (-34)."},
        Rendering{-35, u"\nFailed to set default language (-35)."},
        Rendering{-37, u"\nFailed to create attribute (-37)."},
        Rendering{-38, u"\nFailed to open bookmark (-38)."},
        Rendering{-39, u"\nFailed to save bookmark (-39)."}, Rendering{-40, u"\nPath name empty (-40)."},
        Rendering{-10000, u"\nU N C A U G H T   E X C E P T I O N (-10000)."},
        // Codes without a row of their own.
        Rendering{-1, u"\nUnknown error (-1)."}, Rendering{1, u"\nUnknown error (1)."},
        Rendering{5, u"\nUnknown error (5)."}, Rendering{-4, u"\nUnknown error (-4)."},
        Rendering{-6, u"\nUnknown error (-6)."}, Rendering{-36, u"\nUnknown error (-36)."},
        Rendering{-41, u"\nUnknown error (-41)."}, Rendering{-9999, u"\nUnknown error (-9999)."},
        Rendering{-10001, u"\nUnknown error (-10001)."}, Rendering{10000, u"\nUnknown error (10000)."},
        Rendering{2147483647, u"\nUnknown error (2147483647)."},
        Rendering{-2147483647 - 1, u"\nUnknown error (-2147483648)."}),
    CaseName());

TEST(PipeErrorMessage, LongestSuffixHasFifteenUnits) {
  std::u16string shared_text;
  const std::u16string text = vqPipeError::message(-2147483647 - 1, shared_text);
  const std::u16string message = u"\nUnknown error";
  // Makes sure the message comes first, so that the difference in length below is the suffix
  // alone.
  ASSERT_EQ(message, text.substr(0, message.size()));
  // A blank, two parentheses and a full stop are 4 units; -2147483648 adds 11.
  EXPECT_EQ(15u, text.size() - message.size());
}

TEST(PipeErrorMessage, NextRenderingReplacesTheSharedText) {
  std::u16string shared_text;
  // The longer text goes first, so any part of it left behind would show after the second. Its
  // returned pointer is not kept, since the next call may move the buffer.
  vqPipeError::message(-10000, shared_text);
  const char16_t* second = vqPipeError::message(-9, shared_text);
  EXPECT_EQ(u"\nFailed to call pipe (-9).", shared_text);
  EXPECT_EQ(u"\nFailed to call pipe (-9).", std::u16string(second));
}

}  // namespace

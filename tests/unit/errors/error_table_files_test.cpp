// The header and the JSON file that the package gives callers must say what
// the programs' own table says, row for row.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "error_table_json_path.h"
#include "errors/pipe_error.h"
#include "vq_error_codes.h"

namespace {

// A message as the files carry it: without its leading line feed.
std::string Text(const char16_t* message) {
  // Skips the first unit unchecked, so the message must not be empty: u"\nNo error" gives "No
  // error". Each unit is cut to one char, which keeps the text intact only for ASCII.
  std::string text;
  for (const char16_t* unit = message + 1; *unit != u'\0'; ++unit) text.push_back(static_cast<char>(*unit));
  return text;
}

// A file that cannot be opened gives an empty string, which the caller has to check for.
std::string ReadJson() {
  std::ifstream file(ErrorTableJsonPath(), std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Searches on from one past each hit, so overlapping hits count too: "aa" is found twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ErrorTableHeader, HasEveryRowOfTheTableInItsOrderAndNoOther) {
  const ErrorRows rows = ErrorTableRows();
  // Both counts are asserted first, so that the loop stays inside both arrays.
  ASSERT_EQ(rows.count, static_cast<std::size_t>(VQ_ERROR_CODE_COUNT));
  ASSERT_EQ(rows.count, std::size(vq_error_codes));
  for (std::size_t i = 0; i < rows.count; ++i) {
    EXPECT_EQ(rows.first[i].code, vq_error_codes[i].code) << "row " << i;
    EXPECT_EQ(Text(rows.first[i].message), vq_error_codes[i].text) << "row " << i;
  }
}

TEST(ErrorTableHeader, LooksUpTextsAndTheClientsOwnCodesAsTheProgramsDo) {
  // Mixes codes with a row and codes without one, such as -36 and 1. The smallest int32_t is
  // written as a difference because 2147483648 does not fit an int.
  for (const int32_t code : {0, -9, -10000, -1, -36, 1, -2147483647 - 1}) {
    std::u16string shared_text;
    const std::string rendering(Text(vqPipeError::message(code, shared_text)));
    // The programs' text ends in the code, the header's does not: "No error (0)." is cut at the
    // last " (" to "No error".
    EXPECT_EQ(rendering.substr(0, rendering.rfind(" (")), vq_error_text(code)) << code;
  }
  // -1 is a client failure although the table has no row for it.
  for (const int32_t code : {-1, -7, -8, -9, -10}) EXPECT_TRUE(vq_is_client_failure_code(code)) << code;
  for (const int32_t code : {0, 1, -2, -11, -26}) EXPECT_FALSE(vq_is_client_failure_code(code)) << code;
}

TEST(ErrorTableJson, HasEveryRowOfTheTableAndNoOther) {
  const std::string json = ReadJson();
  ASSERT_FALSE(json.empty()) << "cannot read " << ErrorTableJsonPath().u8string();
  EXPECT_NE(std::string::npos, json.find("\"version\": \"" VQ_ERROR_CODES_VERSION "\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"unknown_text\": \"" + Text(kUnknownErrorMessage) + "\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"client_failure_codes\": [-1, -7, -8, -9, -10]")) << json;
  const ErrorRows rows = ErrorTableRows();
  // The loop below finds each row of the table; the equal count rules out further entries.
  EXPECT_EQ(rows.count, Count(json, "{\"code\": "));
  std::size_t previous = 0;
  for (const ErrorRow& row : rows) {
    // The exit code is the same 32 bits read as unsigned, so -10 appears as 4294967286.
    const std::string entry = "{\"code\": " + std::to_string(row.code) +
                              ", \"exit_code\": " + std::to_string(static_cast<uint32_t>(row.code)) + ", ";
    const std::size_t at = json.find(entry);
    ASSERT_NE(std::string::npos, at) << entry;
    EXPECT_LT(previous, at) << "out of the table's order: " << entry;
    previous = at;
    const std::string text = "\"text\": \"" + Text(row.message) + "\"}";
    // The text must end at the first closing brace after the entry, or it could belong to a later
    // row. With the brace at 80 and a text of 20 chars, it must begin at 61. A message containing
    // a brace would break this check.
    EXPECT_EQ(json.find(text, at), json.find('}', at) - text.size() + 1) << entry << text;
  }
}

}  // namespace

// The client that vqServerCheck plays sends what the real client sends: every
// forwarded keyword, through the contract's own builders, from a directory
// derived as the client derives its own.
#include "checker/checked_client.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/keywords.h"
#include "protocol/request.h"

using vq::kCacheWndForBmpOutput3dKeyword;
using vq::kClientLogFileKeyword;
using vq::kInFileKeyword;
using vq::kKillPidTimeoutKeyword;
using vq::kRequestKeywords;
using vq::kServerStartKeywords;
using vq::kSessionIdKeyword;

namespace {

// The quoted token of keyword in text, or empty.
std::u16string TokenOf(const std::u16string& text, const char16_t* keyword) {
  // The opening quote is part of the search, so a keyword counts only where a token starts, not
  // inside another token's value.
  const std::size_t start = text.find(u"\"" + std::u16string(keyword));
  if (start == std::u16string::npos) return std::u16string();
  // The length leaves out both quotes: in "/A:1" the closing quote is at 5, so substr(1, 4) gives
  // /A:1. Without a closing quote the rest of the text comes back.
  return text.substr(start + 1, text.find(u'"', start + 1) - start - 1);
}

TEST(CheckedClient, CommandLineHoldsEveryKeywordTheClientForwardsToTheServerInItsOrder) {
  const OptionStore options = CheckedClientOptions(u"Check7", u"no_op");
  const std::u16string line = BuildServerCommandLine(options);
  std::size_t previous = 0;
  for (const char16_t* keyword : kServerStartKeywords) {
    SCOPED_TRACE(std::string(keyword, keyword + std::char_traits<char16_t>::length(keyword)));
    const std::size_t at = line.find(u"\"" + std::u16string(keyword));
    // Ends the test at a missing keyword, before npos could get into previous and spoil the order
    // check for the keywords after it.
    ASSERT_NE(std::u16string::npos, at);
    // GE and not GT, because previous starts at 0, where the first token of the line stands too.
    EXPECT_GE(at, previous);
    previous = at;
  }
  // Position 0 pins the start of the line: the session, then the command, with nothing between the
  // two tokens. Both values come out in upper case, though they were given as Check7 and no_op.
  EXPECT_EQ(0u, line.find(u"\"/SESSION_ID:CHECK7\"\"/COMMAND:NO_OP\""));
  EXPECT_EQ(u"/CLIENT_LOG_FILE:C:\\VQ SERVER CHECK\\CLIENT LOG FILE\\", TokenOf(line, kClientLogFileKeyword));
  EXPECT_EQ(u"/KILL_PID_TIMEOUT:1", TokenOf(line, kKillPidTimeoutKeyword));
  EXPECT_EQ(std::u16string::npos, line.find(kInFileKeyword));
}

TEST(CheckedClient, RequestHoldsEveryKeywordTheClientForwardsIntoIt) {
  const std::u16string text = BuildRequestText(CheckedClientOptions(u"S", u"no_op"));
  // TokenOf gives empty text for a missing keyword, so this loop proves presence but not order.
  for (const char16_t* keyword : kRequestKeywords) EXPECT_FALSE(TokenOf(text, keyword).empty());
  EXPECT_EQ(0u, text.find(u"\"/COMMAND:NO_OP\"\"/IN_FILE:C:\\VQ SERVER CHECK\\IN FILE\\\""));
  EXPECT_EQ(std::u16string::npos, text.find(kSessionIdKeyword));
  EXPECT_LE(text.size(), kMaxRequestTextUnits);
}

// The keyword's name becomes the last folder, with its underscores turned into blanks: /IN_FILE:
// gives "in file".
TEST(CheckedClient, ValuesHoldBlanksAndEndInABackslashButTheTimeOutIsANumber) {
  EXPECT_EQ(u"C:\\vq Server Check\\in file\\", CheckedOptionValue(kInFileKeyword));
  EXPECT_EQ(u"C:\\vq Server Check\\cache wnd for bmp output 3d\\",
            CheckedOptionValue(kCacheWndForBmpOutput3dKeyword));
  EXPECT_EQ(u"1", CheckedOptionValue(kKillPidTimeoutKeyword));
  // A keyword the checker has never heard of gets a value of the same form.
  EXPECT_EQ(u"C:\\vq Server Check\\new option\\", CheckedOptionValue(u"/NEW_OPTION:"));
}

TEST(CheckedClient, CommandRequestIsTheClientsOwn) {
  EXPECT_EQ(u"\"/COMMAND:EXIT\"", CommandRequestText(u"exit"));
}

TEST(CheckedClient, ServerIsStartedFromTheClientsDirectoryInItsSlashForm) {
  const OptionStore options = CheckedClientOptions(u"S", u"NO_OP");
  // A separator at the end of the folder must make no difference, nor lead to a doubled slash.
  for (const char16_t* folder : {u"C:\\Product\\bin", u"C:\\Product\\bin\\"}) {
    const ServerStart start = PlanCheckedStart(folder, options);
    EXPECT_EQ(u"C:/Product/bin/vqPipeServer.exe", start.application_path);
    EXPECT_EQ(u"C:/Product/bin/", start.current_directory);
    EXPECT_EQ(kServerCreationFlags, start.creation_flags);
    EXPECT_EQ(BuildServerCommandLine(options), start.command_line);
  }
  // A share, as the client derives it from a module path of that form.
  EXPECT_EQ(u"//server/share/bin/", PlanCheckedStart(u"\\\\server\\share\\bin", options).current_directory);
}

TEST(CheckedClient, NoStartFromAFolderThatIsNotAbsolute) {
  const ServerStart start = PlanCheckedStart(u"bin", CheckedClientOptions(u"S", u"NO_OP"));
  // A relative folder is answered with empty paths, which a caller has to look for before it
  // starts anything.
  EXPECT_TRUE(start.application_path.empty());
  EXPECT_TRUE(start.current_directory.empty());
}

}  // namespace

// The two texts the client forwards, the request and the server's command
// line: which options go into which, in what order, and from which store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "protocol/request.h"
#include "protocol/server_start.h"

namespace {

using RequestText = ClientTest;

// The store also holds a session option in all the orders tried, which must not show up in the
// request text.
TEST_F(RequestText, JoinsQuotedTokensInTableOrderWhateverTheCommandLineOrder) {
  std::vector<std::u16string> options = {u"/session_id:s1", u"/in_file:c:\\data\\a.xml", u"/command:Execute"};
  // next_permutation returns false once it wraps round to the sorted order, so starting sorted
  // makes the loop try all six orders of the three options.
  std::sort(options.begin(), options.end());
  do {
    // Without this the options of the previous pass would stay in front and, as the first
    // occurrence wins, hide the new order.
    options_.Clear();
    options_.Append(u"vqPipeClient.exe");
    for (const std::u16string& option : options) options_.Append(option);
    const std::u16string text = BuildRequestText(options_);
    EXPECT_EQ(u"\"/COMMAND:EXECUTE\"\"/IN_FILE:C:\\DATA\\A.XML\"", text);
    // /COMMAND:EXECUTE has 16 units and /IN_FILE:C:\DATA\A.XML has 22. With two quotes each that
    // is 18 + 24 = 42, which leaves no room for a blank between them or a counted terminator.
    EXPECT_EQ(42u, text.size());
  } while (std::next_permutation(options.begin(), options.end()));
}

// The order expected here is the request's own and not that of kAllKeywords, where
// /KILL_PID_TIMEOUT: comes first. Reordering one list does not call for the same change in the
// other.
TEST_F(RequestText, AllSevenInReverseComeOutInTableOrder) {
  SetCommandLine({u"/phl_hidden_lines:1", u"/view_dir:v", u"/kill_pid_timeout:5", u"/product_handle:7",
                  u"/out_file:o.txt", u"/in_file:i.xml", u"/command:execute"});
  EXPECT_EQ(
      u"\"/COMMAND:EXECUTE\"\"/IN_FILE:I.XML\"\"/OUT_FILE:O.TXT\"\"/PRODUCT_HANDLE:7\""
      u"\"/KILL_PID_TIMEOUT:5\"\"/VIEW_DIR:V\"\"/PHL_HIDDEN_LINES:1\"",
      BuildRequestText(options_));
}

// The first two options belong on the server's command line. The other two miss the keyword:
// /COMMAND lacks the colon, and x/command:exit has it, but not at the start of the token.
TEST_F(RequestText, NoForwardedOptionGivesAnEmptyText) {
  SetCommandLine({u"/session_id:s1", u"/client_log_file:x", u"/COMMAND", u"x/command:exit"});
  EXPECT_EQ(u"", BuildRequestText(options_));
}

// What both forwarded texts share, row by row for each: the first occurrence
// of an option wins, and the text is built from the store it is given.
struct BuiltTextCase {
  const char* name;
  // Both builders have this signature, so one test body can serve them and the row picks which one
  // runs.
  std::u16string (*build)(const OptionStore&);
  std::vector<std::u16string> tokens;  // of the store given, after the program path
  std::u16string text;
};

void PrintTo(const BuiltTextCase& row, std::ostream* os) { *os << row.name; }

class ForwardedTexts : public ClientTest, public ::testing::WithParamInterface<BuiltTextCase> {};

// The fixture's own store gets options that either builder would forward, so a builder that read
// it instead of its argument would give a text with "PROCESS" in it.
TEST_P(ForwardedTexts, AreBuiltFromTheGivenStore) {
  // Another store, which must not be read.
  SetCommandLine({u"/view_dir:process", u"/session_id:process"});
  OptionStore given;
  given.Append(u"p.exe");
  for (const std::u16string& token : GetParam().tokens) given.Append(token);
  EXPECT_EQ(GetParam().text, GetParam().build(given));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Texts, ForwardedTexts,
    ::testing::Values(
        //            name                                                build                    tokens                                                                       text
        BuiltTextCase{"RequestFirstOccurrenceWins",                       &BuildRequestText,       {u"/command:EXIT", u"/in_file:", u"/command:NO_OP", u"/in_file:b"},          u"\"/COMMAND:EXIT\"\"/IN_FILE:\""},
        BuiltTextCase{"ServerLineFirstOccurrenceWinsAndQuotedBlanksStay", &BuildServerCommandLine, {u"/session_id:a b", u"/session_id:c", u"/command:EXIT", u"/command:NO_OP"}, u"\"/SESSION_ID:A B\"\"/COMMAND:EXIT\""},
        BuiltTextCase{"RequestTakesTheGivenStore",                        &BuildRequestText,       {u"/view_dir:d"},                                                            u"\"/VIEW_DIR:D\""},
        BuiltTextCase{"ServerLineTakesTheGivenStore",                     &BuildServerCommandLine, {u"/session_id:given"},                                                      u"\"/SESSION_ID:GIVEN\""}),
    CaseName());
// clang-format on

// Where each option goes: into the request text, onto the server's command
// line, both, or neither.
struct Forwarding {
  std::u16string option;
  bool in_request;
  bool on_server_line;
};

void PrintTo(const Forwarding& row, std::ostream* os) { *os << Narrow(row.option); }

class ForwardedOptions : public ClientTest, public ::testing::WithParamInterface<Forwarding> {};

// The expected text is derived from the option itself: /command:Execute becomes "/COMMAND:EXECUTE"
// with its quotes. Where a flag is false the builder must give an empty text, not an empty pair of
// quotes.
TEST_P(ForwardedOptions, GoWhereTheirKeywordIsListed) {
  SetCommandLine({GetParam().option});
  std::u16string quoted = u"\"" + GetParam().option + u"\"";
  // Subtracting 32 turns ASCII a to z into capitals and leaves digits, colons and backslashes
  // alone.
  std::transform(quoted.begin(), quoted.end(), quoted.begin(),
                 [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; });
  EXPECT_EQ(GetParam().in_request ? quoted : u"", BuildRequestText(options_));
  EXPECT_EQ(GetParam().on_server_line ? quoted : u"", BuildServerCommandLine(options_));
}

// A keyword added to either forwarded list needs a row here. /kill_pid:12 goes nowhere although
// /kill_pid_timeout:5 goes into both texts, so the two must not be mixed up by their common
// beginning.
INSTANTIATE_TEST_SUITE_P(
    Keywords, ForwardedOptions,
    ::testing::Values(Forwarding{u"/command:Execute", true, true},
                      Forwarding{u"/kill_pid_timeout:5", true, true}, Forwarding{u"/in_file:a", true, false},
                      Forwarding{u"/out_file:b", true, false}, Forwarding{u"/product_handle:3", true, false},
                      Forwarding{u"/view_dir:c:\\v", true, false},
                      Forwarding{u"/phl_hidden_lines:1", true, false},
                      Forwarding{u"/session_id:s1", false, true},
                      Forwarding{u"/internalcustomerid:9", false, true},
                      Forwarding{u"/cache_wnd_for_bmp_output_3d:1", false, true},
                      Forwarding{u"/client_log_file:c:\\log.txt", false, true},
                      Forwarding{u"/internal_test_caching:0", false, true},
                      Forwarding{u"/kill_pid:12", false, false}, Forwarding{u"/unknown:1", false, false}));

}  // namespace

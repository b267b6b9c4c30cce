#include "options/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::u16string>;

const char16_t* NoCommandLine() { return nullptr; }
const char16_t* EmptyCommandLine() { return u""; }
const char16_t* ClientCommandLine() {
  return u"\"C:\\vq\\vqPipeClient.exe\" /session_id:Abc  /COMMAND:\"NO_OP\"";
}

OptionStore FilledStore() {
  OptionStore store;
  store.Append(u"/STALE:1");
  return store;
}

TEST(ParseCommandLine, SplitsWhatTheSourceGives) {
  OptionStore store = FilledStore();
  ParseCommandLine(store, &ClientCommandLine);
  EXPECT_EQ((Tokens{u"C:\\vq\\vqPipeClient.exe", u"/session_id:Abc", u"/COMMAND:NO_OP"}), store.Tokens());
}

TEST(ParseCommandLine, NoTextLeavesTheStoreEmpty) {
  OptionStore store = FilledStore();
  ParseCommandLine(store, &NoCommandLine);
  EXPECT_TRUE(store.IsEmpty());
}

TEST(ParseCommandLine, EmptyTextLeavesTheStoreEmpty) {
  OptionStore store = FilledStore();
  ParseCommandLine(store, &EmptyCommandLine);
  EXPECT_TRUE(store.IsEmpty());
}

TEST(ParseCommandLine, NoSourceLeavesTheStoreEmpty) {
  OptionStore store = FilledStore();
  ParseCommandLine(store, nullptr);
  EXPECT_TRUE(store.IsEmpty());
}

}  // namespace

/*
 * Checks the text that BuildServerCommandLine makes from the client's options: upper-cased, quoted
 * tokens set back to back in a fixed order, without the options that are not meant for the server.
 */
#include "protocol/server_start.h"

#include <gtest/gtest.h>

#include "client_test_support.h"

namespace {

using ServerCommandLine = ClientTest;

TEST_F(ServerCommandLine, SessionAloneIsSixteenUnits) {
  SetCommandLine({u"/session_id:s1"});
  const std::u16string line = BuildServerCommandLine(options_);
  EXPECT_EQ(u"\"/SESSION_ID:S1\"", line);
  // /SESSION_ID: has 12 units and S1 two; the quotes make it 16, with no terminator counted.
  EXPECT_EQ(16u, line.size());
}

TEST_F(ServerCommandLine, ThreeOptionsBackToBack) {
  SetCommandLine(
      {u"/client_log_file:c:\\log.txt", u"/in_file:x.xml", u"/command:Execute", u"/session_id:s1"});
  EXPECT_EQ(u"\"/SESSION_ID:S1\"\"/COMMAND:EXECUTE\"\"/CLIENT_LOG_FILE:C:\\LOG.TXT\"",
            BuildServerCommandLine(options_));
}

// The last two tokens, /out_file and /view_dir, belong to the request and must not appear.
TEST_F(ServerCommandLine, AllSevenInReverseComeOutInTableOrder) {
  SetCommandLine({u"/internal_test_caching:1", u"/client_log_file:l", u"/cache_wnd_for_bmp_output_3d:0",
                  u"/kill_pid_timeout:3", u"/internalcustomerid:c7", u"/command:no_op", u"/session_id:s",
                  u"/out_file:o", u"/view_dir:v"});
  EXPECT_EQ(
      u"\"/SESSION_ID:S\"\"/COMMAND:NO_OP\"\"/INTERNALCUSTOMERID:C7\"\"/KILL_PID_TIMEOUT:3\""
      u"\"/CACHE_WND_FOR_BMP_OUTPUT_3D:0\"\"/CLIENT_LOG_FILE:L\"\"/INTERNAL_TEST_CACHING:1\"",
      BuildServerCommandLine(options_));
}

}  // namespace

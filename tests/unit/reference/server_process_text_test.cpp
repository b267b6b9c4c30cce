/*
 * Checks how DescribeServerProcess turns a process id, the state found for it, its image path and
 * a system error into one line of text and an exit code. The tests expect kRunDone only where the
 * process runs and its image is vqPipeServer.exe. The other rows expect kRunServerUnconfirmed and
 * a line that warns against ending the process unseen.
 */
#include "reference/run/server_process_text.h"

#include <gtest/gtest.h>

#include <string>

#include "reference/run/run_arguments.h"

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The image is in upper case, so the file name must match without regard to case, while the line
// keeps the path as it was given.
TEST(ServerProcessText, OnlyARunningVqPipeServerConfirmsTheProcessId) {
  const ServerProcessText server =
      DescribeServerProcess(1234, ServerProcessState::kRunning, u"C:\\Product\\bin\\VQPIPESERVER.EXE", 0);
  EXPECT_EQ("server process: running C:\\Product\\bin\\VQPIPESERVER.EXE", server.line);
  EXPECT_EQ(kRunDone, server.exit_code);
}

TEST(ServerProcessText, NamesWhatTheProcessIdBelongsToWhenItIsNoLongerTheServer) {
  const struct {
    const char* name;
    ServerProcessState state;
    const char16_t* image;
    uint32_t error;
    // Only a part of the line, because the advice on ending the process is checked apart from it.
    const char* says;
  } kCases[] = {
      {"another image", ServerProcessState::kRunning, u"C:\\Windows\\notepad.exe", 0,
       "server process: running C:\\Windows\\notepad.exe, which is not a vqPipeServer.exe"},
      {"a name that only ends like it", ServerProcessState::kRunning, u"C:\\bin\\myvqPipeServer.exe", 0,
       "which is not a vqPipeServer.exe"},
      {"ended", ServerProcessState::kEnded, u"", 0,
       "server process: ended: process 1234, which created the pipe, no longer runs"},
      {"not opened", ServerProcessState::kNotOpened, u"", 5,
       "server process: cannot be read (system error 5); check the image of process 1234 (tasklist /FI \"PID "
       "eq "
       "1234\")"},
  };
  for (const auto& row : kCases) {
    const ServerProcessText text = DescribeServerProcess(1234, row.state, row.image, row.error);
    EXPECT_TRUE(Has(text.line, row.says)) << row.name << ": " << text.line;
    EXPECT_EQ(kRunServerUnconfirmed, text.exit_code) << row.name;
    // Never a process id to end without looking.
    EXPECT_TRUE(Has(text.line, "do not end") || Has(text.line, "before ending it")) << row.name;
  }
}

TEST(ServerProcessText, PrintsAnImageOutsideAsciiWithQuestionMarks) {
  const ServerProcessText text =
      DescribeServerProcess(8, ServerProcessState::kRunning, u"C:\\\u00c4\\vqPipeServer.exe", 0);
  // U+00C4 is one UTF-16 unit and gives one question mark. The replacement touches only the
  // printed line: the image still counts as the server.
  EXPECT_EQ("server process: running C:\\?\\vqPipeServer.exe", text.line);
  EXPECT_EQ(kRunDone, text.exit_code);
}

}  // namespace

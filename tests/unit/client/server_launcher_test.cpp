/*
 * Runs the client's start of its server against a fake system that records process starts instead
 * of making them. Each test sets up the command line and, where it matters, the module file name
 * or the scripted start result, and only then calls StartServer with the line from
 * BuildServerCommandLine. The checks cover the returned outcome and the recorded start: path,
 * directory, arguments and flags. The server's path comes from the client's own module path, so a
 * module path without an absolute directory must end before any start.
 */
#include "client/server_launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_test_support.h"
#include "protocol/server_start.h"

namespace {

using ServerLauncher = ClientTest;

TEST_F(ServerLauncher, StartsTheServerBesideTheClientInItsDirectory) {
  fake_.SetModuleFileName(u"C:\\Tools\\Product\\vqPipeClient.exe");
  SetCommandLine({u"/session_id:s1", u"/command:Execute", u"/in_file:a.xml"});
  EXPECT_EQ(1, StartServer(BuildServerCommandLine(options_), fake_).result);
  // An assertion, not an expectation, because the next line indexes the first recorded start.
  ASSERT_EQ(1, fake_.ServersStarted());
  const RecordedProcessStart& start = fake_.ProcessStarts()[0];
  EXPECT_EQ(u"C:/Tools/Product/vqPipeServer.exe", start.application_path);
  EXPECT_EQ(u"C:/Tools/Product/", start.current_directory);
  // The given /in_file option is not passed on. The other two arrive upper-cased, each in its own
  // quotes, with no blank between them.
  EXPECT_EQ(u"\"/SESSION_ID:S1\"\"/COMMAND:EXECUTE\"", start.command_line);
  EXPECT_EQ(0x04000420u, start.creation_flags);
}

// One module path and what must come of it: the file name gives way to the server's, and the
// directory keeps its trailing separator.
struct ModuleCase {
  std::u16string module_file_name;
  std::u16string application_path;
  std::u16string directory;
};

void PrintTo(const ModuleCase& row, std::ostream* os) { *os << Narrow(row.module_file_name); }

class ServerPaths : public ClientTest, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(ServerPaths, FollowTheClientsOwnDirectory) {
  fake_.SetModuleFileName(GetParam().module_file_name);
  SetCommandLine({u"/session_id:s1"});
  EXPECT_EQ(1, StartServer(BuildServerCommandLine(options_), fake_).result);
  ASSERT_EQ(1, fake_.ServersStarted());
  EXPECT_EQ(GetParam().application_path, fake_.ProcessStarts()[0].application_path);
  EXPECT_EQ(GetParam().directory, fake_.ProcessStarts()[0].current_directory);
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ServerPaths,
    ::testing::Values(ModuleCase{u"\\\\?\\C:\\Tools\\x.exe", u"C:/Tools/vqPipeServer.exe", u"C:/Tools/"},
                      ModuleCase{u"\\\\server\\share\\bin\\x.exe", u"//server/share/bin/vqPipeServer.exe",
                                 u"//server/share/bin/"},
                      ModuleCase{u"\\\\?\\Volume{5e1f}\\bin\\x.exe",
                                 u"\\\\?\\Volume{5e1f}\\bin\\vqPipeServer.exe",
                                 u"\\\\?\\Volume{5e1f}\\bin\\"},
                      ModuleCase{u"Z:\\tmp\\a b\\" + std::u16string(300, u'd') + u"\\c.exe",
                                 u"Z:/tmp/a b/" + std::u16string(300, u'd') + u"/vqPipeServer.exe",
                                 u"Z:/tmp/a b/" + std::u16string(300, u'd') + u"/"}));

class DirectoryNotAbsolute : public ClientTest, public ::testing::WithParamInterface<std::u16string> {};

// A relative directory would have the system look for the server, and set its
// current directory, from the caller's current directory.
TEST_P(DirectoryNotAbsolute, StartsNothing) {
  fake_.SetModuleFileName(GetParam());
  SetCommandLine({u"/session_id:s1"});
  const RunOutcome outcome = StartServer(BuildServerCommandLine(options_), fake_);
  EXPECT_EQ(-10, outcome.result);
  EXPECT_EQ(0, fake_.ServersStarted());
  // The system was never asked, so there is no code of its own to report.
  EXPECT_EQ(0u, outcome.system_error);
}

// Even paths that begin with a backslash can fail: \bin\x.exe names no drive, and
// \\?\UNC\server\x.exe has a server but no share.
INSTANTIATE_TEST_SUITE_P(Modules, DirectoryNotAbsolute,
                         ::testing::Values(u"", u"x.exe", u"unix\\tmp\\bin\\x.exe", u"\\\\?\\x.exe",
                                           u"\\\\?\\UNC\\server\\x.exe", u"\\bin\\x.exe"));

struct StartCase {
  const char* name;
  // In order: whether the process was created, the system's error code, and the exit code read
  // after the start.
  ProcessStartResult started;
  int32_t result;
  uint32_t system_error;  // the system's code, left only by a refused creation
};

void PrintTo(const StartCase& row, std::ostream* os) { *os << row.name; }

class StartOutcomes : public ClientTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartOutcomes, GiveOneOnlyForARunningProcess) {
  // No module name is set here, so the fixture's own must have an absolute directory. Otherwise
  // nothing would be started and the scripted result would go unused.
  SetCommandLine({u"/session_id:s1"});
  fake_.ScriptStart(GetParam().started);
  const RunOutcome outcome = StartServer(BuildServerCommandLine(options_), fake_);
  EXPECT_EQ(GetParam().result, outcome.result);
  EXPECT_EQ(GetParam().system_error, outcome.system_error);
  EXPECT_FALSE(outcome.reply_came);
  // A refused creation counts as well: the start is tried once and not repeated.
  EXPECT_EQ(1, fake_.ServersStarted());
}

// Exit code 259 is what Windows reports for a process still running, so {true, 0, 259} gives 1.
// With 258 or 0 the process has already ended, which gives -10 although its creation succeeded.
INSTANTIATE_TEST_SUITE_P(
    Starts, StartOutcomes,
    ::testing::Values(StartCase{"Running", {true, 0, 259}, 1, 0},
                      StartCase{"AlreadyEndedWithZero", {true, 0, 0}, -10, 0},
                      StartCase{"AlreadyEndedWithStillActiveMinusOne", {true, 0, 258}, -10, 0},
                      StartCase{"AlreadyEndedWithFailure", {true, 0, 0xC0000033}, -10, 0},
                      StartCase{"Missing", {false, 2, 0}, -10, 2},
                      StartCase{"NoProgram", {false, 193, 0}, -10, 193},
                      // A refusal that left no code leaves 0.
                      StartCase{"RefusedWithoutCode", {false, 0, 0}, -10, 0}),
    CaseName());

}  // namespace

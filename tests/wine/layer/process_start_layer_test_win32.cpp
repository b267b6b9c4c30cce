// What the client hands to Windows when it starts the server: the
// executable and current directory of the client's own folder, the command
// line in a writable buffer, no inherited handles (Wine cannot show what the
// server would inherit), the creation flags, the client's environment and a
// start-up record of 68 bytes, all zero but its size; then the exit code read
// once and both handles closed, the process's first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>

#include "case_name.h"
#include "client/server_launcher.h"
#include "client/win32/client_platform_win32.h"
#include "errors/pipe_error.h"
#include "fake_calls_win32.h"
#include "options/command_line.h"
#include "options/option_store.h"
#include "protocol/server_start.h"

namespace {

// What the fakes answer.
struct StartScript {
  DWORD create_error = ERROR_SUCCESS;  // anything else: CreateProcessW fails with it
  // STILL_ACTIVE is what Windows reports for a process that has not ended, so by default the
  // server counts as running.
  DWORD exit_code = STILL_ACTIVE;
};
StartScript script;
// Written into the command line buffer by CreateProcessW, as Windows may.
constexpr wchar_t kScribble = L'#';

// Walks the record byte by byte from just after cb, so a stray value in any field shows without
// naming the fields. With 68 bytes and a cb of 4, bytes 4 to 67 are checked and the text is
// "startup{0x44, rest zero}".
std::string RenderStartup(const STARTUPINFOW* startup) {
  if (startup == nullptr) return "null";
  const auto* bytes = reinterpret_cast<const unsigned char*>(startup);
  for (std::size_t at = sizeof(startup->cb); at < sizeof(*startup); ++at) {
    if (bytes[at] != 0) return "startup{" + RenderNumber(startup->cb) + ", not all zero}";
  }
  return "startup{" + RenderNumber(startup->cb) + ", rest zero}";
}

void InstallStartFakes() {
  win32.CreateProcessW = [](LPCWSTR application, LPWSTR command_line,
                            LPSECURITY_ATTRIBUTES process_attributes, LPSECURITY_ATTRIBUTES thread_attributes,
                            BOOL inherit_handles, DWORD flags, LPVOID environment, LPCWSTR directory,
                            LPSTARTUPINFOW startup, LPPROCESS_INFORMATION created) -> BOOL {
    // Kept in a local so that the Label's pointer stays valid while Record renders it.
    const std::string startup_text = RenderStartup(startup);
    Record("CreateProcessW", application, command_line, process_attributes, thread_attributes,
           inherit_handles, flags, environment, directory, Label{startup_text.c_str()},
           Label{created != nullptr ? "&created" : "null"});
    // Done after recording, so the trace keeps the text as it was passed: a line starting with a
    // quote is recorded whole and then starts with #. An empty text is left alone, because its
    // first unit is the terminator and the buffer may hold nothing more.
    if (command_line != nullptr && command_line[0] != L'\0') command_line[0] = kScribble;
    // Comes after the scribble, so the buffer is changed on a failed start as well; the two output
    // handles are then never written.
    if (script.create_error != ERROR_SUCCESS) return FailWith(script.create_error, FALSE);
    *created = PROCESS_INFORMATION{kFakeProcess, kFakeThread, 4711, 4712};
    return TRUE;
  };
  // Reads the caller's variable before overwriting it, which makes its starting value part of the
  // trace.
  win32.GetExitCodeProcess = [](HANDLE process, LPDWORD exit_code) -> BOOL {
    // Set to 0 beforehand, so that a failed read cannot pass for a running process.
    Record("GetExitCodeProcess", process, Label{*exit_code == 0 ? "&exit_code(0)" : "&exit_code(not 0)"});
    *exit_code = script.exit_code;
    return TRUE;
  };
}

class ProcessStartLayer : public FakeWin32Test {
 protected:
  // Resets the script first, so that a test which sets none gets a created, running server.
  ProcessStartLayer() {
    script = StartScript{};
    InstallStartFakes();
  }

  Win32ClientPlatform platform_{kFakeInstance};
};

// Expects the exit code variable to hold 0 on entry; any other starting value gives a different
// line.
std::string ReadExitCode() { return CallLine("GetExitCodeProcess", kFakeProcess, Label{"&exit_code(0)"}); }
std::string CloseProcess() { return CallLine("CloseHandle", kFakeProcess); }
std::string CloseThread() { return CallLine("CloseHandle", kFakeThread); }

// Runs the whole path from the client's own command line to the start. The session and the command
// reach the server in capitals, each in its own quotes, while /in_file is not passed on. The
// folder comes from the module's file name, with its backslashes turned into slashes.
TEST_F(ProcessStartLayer, CreatesTheServerFromTheClientsFolderWithNothingInherited) {
  InstallCommandLine(L"C:\\Tools\\Product\\vqPipeClient.exe /session_id:s1 /command:Execute /in_file:x");
  InstallModuleFileName(L"C:\\Tools\\Product\\vqPipeClient.exe");
  OptionStore options;
  ParseCommandLine(options);

  // The server's command line is built before StartServer is entered, and the options were parsed
  // before that, so GetCommandLineW stands first in the trace.
  EXPECT_EQ(kResultServerStarted, StartServer(BuildServerCommandLine(options), platform_).result);

  const wchar_t* const kServerCommandLine = L"\"/SESSION_ID:S1\"\"/COMMAND:EXECUTE\"";
  // The expected "0x44" below is this size in hex; a 64-bit build has a larger record and stops
  // here instead of failing on the trace.
  static_assert(sizeof(STARTUPINFOW) == 68, "the start-up record of a 32-bit program");
  EXPECT_EQ(
      Lines({CallLine("GetCommandLineW"),
             CallLine("GetModuleFileNameW", kFakeInstance, Label{"buffer"}, MAX_PATH),
             CallLine("CreateProcessW", L"C:/Tools/Product/vqPipeServer.exe", kServerCommandLine, nullptr,
                      nullptr, FALSE,
                      CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT | NORMAL_PRIORITY_CLASS, nullptr,
                      L"C:/Tools/Product/", Label{"startup{0x44, rest zero}"}, Label{"&created"}),
             ReadExitCode(), CloseProcess(), CloseThread()}),
      CallTrace());
}

struct StartCase {
  const char* name;
  StartScript script;
  std::u16string command_line;
  ProcessStartResult expected;
  // Whether CreateProcessW gave out handles, which decides if the read of the exit code and the
  // two closes are expected.
  bool handles_given;
};

void PrintTo(const StartCase& row, std::ostream* os) { *os << row.name; }

class ProcessStartLayerOutcomes : public ProcessStartLayer,
                                  public ::testing::WithParamInterface<StartCase> {};

TEST_P(ProcessStartLayerOutcomes, ReportTheStartAndLeaveNothingOpen) {
  const StartCase& test = GetParam();
  script = test.script;
  // A separate copy is handed over, so that the row's own text remains as the reference; a write
  // through to the caller's string would put # at its start and fail the comparison below.
  const std::u16string command_line = test.command_line;

  const ProcessStartResult result =
      platform_.StartProcess(u"C:/P/vqPipeServer.exe", command_line, u"C:/P/", kServerCreationFlags);

  EXPECT_EQ(test.expected.created, result.created);
  // For a created process the expected error is 0, although the fake CloseHandle leaves a code
  // behind, so that leftover must not reach the result.
  EXPECT_EQ(test.expected.error, result.error);
  // A failed start must report 0 here. The failing rows leave the script's exit code at
  // STILL_ACTIVE, so a value taken from the fake would show.
  EXPECT_EQ(test.expected.exit_code, result.exit_code);
  // The buffer that CreateProcessW may write into was the layer's own copy.
  EXPECT_EQ(test.command_line, command_line);
  // Copied unit by unit, which keeps the text exact because wchar_t and char16_t are both 16 bits
  // wide on Windows.
  const std::wstring wide_command_line(test.command_line.begin(), test.command_line.end());
  Lines calls = {CallLine("CreateProcessW", L"C:/P/vqPipeServer.exe", wide_command_line.c_str(), nullptr,
                          nullptr, FALSE, kServerCreationFlags, nullptr, L"C:/P/",
                          Label{"startup{0x44, rest zero}"}, Label{"&created"})};
  // The exit code has to be read while the process handle is open, hence its place before both
  // closes. Without handles the trace ends at CreateProcessW.
  if (test.handles_given) calls.insert(calls.end(), {ReadExitCode(), CloseProcess(), CloseThread()});
  EXPECT_EQ(calls, CallTrace());
}

// The script's braces hold create_error and exit_code, the expected ones created, error and
// exit_code. A server that ended at once with code 0 still counts as created: {true, 0, 0} differs
// from the running one only in its exit code. The empty command line must arrive as an empty text,
// not as null.
INSTANTIATE_TEST_SUITE_P(
    Starts, ProcessStartLayerOutcomes,
    ::testing::Values(
        StartCase{"CreatedAndRunning",
                  {ERROR_SUCCESS, STILL_ACTIVE},
                  u"\"/SESSION_ID:S1\"",
                  {true, 0, STILL_ACTIVE},
                  true},
        StartCase{"CreatedButAlreadyEnded", {ERROR_SUCCESS, 0}, u"\"/SESSION_ID:S1\"", {true, 0, 0}, true},
        StartCase{"AnEmptyCommandLineStaysAText",
                  {ERROR_SUCCESS, STILL_ACTIVE},
                  u"",
                  {true, 0, STILL_ACTIVE},
                  true},
        StartCase{"NoSuchExecutable",
                  {ERROR_FILE_NOT_FOUND},
                  u"\"/SESSION_ID:S1\"",
                  {false, ERROR_FILE_NOT_FOUND, 0},
                  false},
        StartCase{"NotAProgram",
                  {ERROR_BAD_EXE_FORMAT},
                  u"\"/SESSION_ID:S1\"",
                  {false, ERROR_BAD_EXE_FORMAT, 0},
                  false}),
    CaseName());

}  // namespace

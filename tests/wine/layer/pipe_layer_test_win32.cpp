// What the client's pipe call hands to Windows: the pipe opened for reading
// and writing at identification level (which Wine does not enforce), its
// owner judged, message read mode set before the one exchange, the handle
// closed after it; and what the call reports when an open, the wait, the
// mode or the exchange fails. The owner's queries themselves:
// pipe_owner_layer_test_win32.cpp.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <vector>

#include "case_name.h"
#include "client/win32/client_platform_win32.h"
#include "fake_calls_win32.h"
#include "fake_owner_calls_win32.h"
#include "protocol/call_schedule.h"
#include "protocol/request.h"

namespace {

// The client's interface takes char16_t texts and Windows takes wchar_t ones, so the same name is
// written twice; the two must stay equal or every expected open and wait differs.
constexpr char16_t kPipeName[] = u"\\\\.\\pipe\\S1";
const wchar_t* const kWidePipeName = L"\\\\.\\pipe\\S1";
constexpr DWORD kOpened = ERROR_SUCCESS;

// What the fakes answer: each of the at most two opens (kOpened gives the
// pipe), the wait, the mode and the exchange.
struct PipeScript {
  // The rows of the failure table fill these members by position, and members left out keep their
  // defaults, so a new member belongs at the end.
  DWORD first_open = kOpened;
  DWORD second_open = kOpened;
  DWORD wait_error = ERROR_SUCCESS;
  DWORD mode_error = ERROR_SUCCESS;
  DWORD exchange_error = ERROR_SUCCESS;
};

PipeScript script;
// Tells the first open of a test from the later ones; reset whenever the fakes are installed.
std::size_t opens_made = 0;

void InstallPipeFakes() {
  opens_made = 0;
  win32.CreateFileW = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                         DWORD disposition, DWORD flags, HANDLE template_file) -> HANDLE {
    Record("CreateFileW", name, access, share, attributes, disposition, flags, template_file);
    const DWORD error = opens_made++ == 0 ? script.first_open : script.second_open;
    return error == kOpened ? kFakePipe : FailWith(error, INVALID_HANDLE_VALUE);
  };
  win32.WaitNamedPipeW = [](LPCWSTR name, DWORD timeout) -> BOOL {
    Record("WaitNamedPipeW", name, timeout);
    return script.wait_error == ERROR_SUCCESS ? TRUE : FailWith(script.wait_error, FALSE);
  };
  win32.SetNamedPipeHandleState = [](HANDLE pipe, LPDWORD mode, LPDWORD max_collection,
                                     LPDWORD collect_timeout) -> BOOL {
    Record("SetNamedPipeHandleState", pipe, mode != nullptr ? *mode : 0xDEADu, max_collection,
           collect_timeout);
    return script.mode_error == ERROR_SUCCESS ? TRUE : FailWith(script.mode_error, FALSE);
  };
  client_win32.TransactNamedPipe = [](HANDLE pipe, LPVOID request, DWORD request_bytes, LPVOID reply,
                                      DWORD reply_bytes, LPDWORD bytes_read,
                                      LPOVERLAPPED overlapped) -> BOOL {
    Record("TransactNamedPipe", pipe, request, request_bytes, reply, reply_bytes,
           Label{bytes_read != nullptr ? "&bytes_read" : "null"}, overlapped);
    if (script.exchange_error != ERROR_SUCCESS) return FailWith(script.exchange_error, FALSE);
    *bytes_read = 2;
    return TRUE;
  };
}

class PipeLayer : public FakeWin32Test {
 protected:
  // Both buffers get their full size before their addresses are named and are never resized; a
  // reallocation would move them away from the names "request" and "reply" in the trace.
  PipeLayer() : request_(kMessageBytes), reply_(kMessageBytes) {
    NameAddress(request_.data(), "request");
    NameAddress(reply_.data(), "reply");
    script = PipeScript{};
    InstallPipeFakes();
  }

  PipeCallResult Call() {
    return platform_.CallPipe(kPipeName, request_.data(), kMessageBytes, reply_.data(), kMessageBytes,
                              kCallSchedule.call_timeout_ms, owner_check_);
  }

  Win32ClientPlatform platform_{kFakeInstance};
  PipeOwnerCheck owner_check_;

 private:
  FakeOwnerCalls owner_calls_{OwnerWorld{}};
  std::vector<char> request_;
  std::vector<char> reply_;
};

std::string Open() {
  return CallLine("CreateFileW", kWidePipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                  SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}
std::string WaitForInstance() {
  return CallLine("WaitNamedPipeW", kWidePipeName, kCallSchedule.call_timeout_ms);
}
std::string SetMessageMode() {
  return CallLine("SetNamedPipeHandleState", kFakePipe, PIPE_READMODE_MESSAGE, nullptr, nullptr);
}
std::string Exchange() {
  return CallLine("TransactNamedPipe", kFakePipe, Label{"request"}, kMessageBytes, Label{"reply"},
                  kMessageBytes, Label{"&bytes_read"}, nullptr);
}
std::string ClosePipe() { return CallLine("CloseHandle", kFakePipe); }
// The opened pipe's owner read and found to be the client's own user.
Lines OwnerAccepted() { return Then(GetOwner(), ClassifyAs(kOwnUserSid)); }
// The trace of an open that succeeded, its owner accepted, then of steps.
Lines OpenedThen(const Lines& steps) { return Then(Then({Open()}, OwnerAccepted()), steps); }

TEST_F(PipeLayer, OpensAtIdentificationLevelSetsMessageModeThenExchangesOnce) {
  const PipeCallResult result = Call();

  EXPECT_TRUE(result.succeeded);
  EXPECT_EQ(OpenedThen({SetMessageMode(), Exchange(), ClosePipe()}), CallTrace());
}

struct StepFailureCase {
  const char* name;
  PipeScript script;
  // The step's own code must survive the close: the fake CloseHandle overwrites the thread's code
  // with kErrorLeftByClose, so a code read after closing would not match.
  DWORD error;  // reported; ERROR_SUCCESS: the call succeeds
  Lines calls;
};

void PrintTo(const StepFailureCase& row, std::ostream* os) { *os << row.name; }

class PipeLayerSteps : public PipeLayer, public ::testing::WithParamInterface<StepFailureCase> {};

TEST_P(PipeLayerSteps, ReportTheCodeOfTheStepThatFailed) {
  // Replaces the default script that the fixture's constructor set; the fakes read it at each
  // call, so they need no new installation.
  script = GetParam().script;

  const PipeCallResult result = Call();

  EXPECT_EQ(GetParam().error == ERROR_SUCCESS, result.succeeded);
  EXPECT_EQ(GetParam().error, result.error);
  EXPECT_EQ(GetParam().calls, CallTrace());
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PipeLayerSteps,
    ::testing::Values(
        StepFailureCase{"NoPipeOfThatName", {ERROR_FILE_NOT_FOUND}, ERROR_FILE_NOT_FOUND, {Open()}},
        StepFailureCase{"OpenRefused", {ERROR_ACCESS_DENIED}, ERROR_ACCESS_DENIED, {Open()}},
        StepFailureCase{
            "BusyThenAnInstanceIsFree",
            {ERROR_PIPE_BUSY, kOpened},
            ERROR_SUCCESS,
            Then({Open(), WaitForInstance()}, OpenedThen({SetMessageMode(), Exchange(), ClosePipe()}))},
        StepFailureCase{"BusyAndNoInstanceFreesUpInTime",
                        {ERROR_PIPE_BUSY, kOpened, ERROR_SEM_TIMEOUT},
                        ERROR_SEM_TIMEOUT,
                        {Open(), WaitForInstance()}},
        StepFailureCase{"BusyAndAnotherClientTakesTheFreedInstance",
                        {ERROR_PIPE_BUSY, ERROR_PIPE_BUSY},
                        ERROR_PIPE_BUSY,
                        {Open(), WaitForInstance(), Open()}},
        // A byte-mode server.
        StepFailureCase{"MessageModeRefused",
                        {kOpened, kOpened, ERROR_SUCCESS, ERROR_INVALID_PARAMETER},
                        ERROR_INVALID_PARAMETER,
                        OpenedThen({SetMessageMode(), ClosePipe()})},
        StepFailureCase{"ReplyLongerThanTheBuffer",
                        {kOpened, kOpened, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_MORE_DATA},
                        ERROR_MORE_DATA,
                        OpenedThen({SetMessageMode(), Exchange(), ClosePipe()})},
        StepFailureCase{"ServerClosesWithoutAReply",
                        {kOpened, kOpened, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_PIPE_NOT_CONNECTED},
                        ERROR_PIPE_NOT_CONNECTED,
                        OpenedThen({SetMessageMode(), Exchange(), ClosePipe()})}),
    CaseName());

// The wait on its own opens nothing, and its time-out is the caller's busy_wait_ms, not the
// call_timeout_ms used inside a pipe call.
TEST_F(PipeLayer, WaitsForABusyPipeWithTheGivenTimeOut) {
  platform_.WaitForPipe(kPipeName, kCallSchedule.busy_wait_ms);

  EXPECT_EQ(Lines({CallLine("WaitNamedPipeW", kWidePipeName, kCallSchedule.busy_wait_ms)}), CallTrace());
}

}  // namespace

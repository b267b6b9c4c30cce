#include "checker/win32/server_checks_win32.h"

#include <windows.h>

#include <vector>

#include "checker/win32/checker_calls_win32.h"
#include "checker/win32/server_probe_win32.h"
#include "options/option_store.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/reply.h"
#include "protocol/request.h"

namespace {

constexpr char kRuleStart[] =
    "the server starts from its folder with the client's command line and creation flags and is still "
    "running "
    "right after";
constexpr char kRulePipeInTime[] =
    "its pipe appears within the client's 20 calls after a start (8176 ms of pauses)";
constexpr char kRuleMessagePipe[] = "the pipe is of message type";
constexpr char kRuleEmptyRequest[] =
    "a whole 67062-byte request without options gets a reply that begins with a decimal number";
constexpr char kRuleFullRequest[] =
    "a request with every forwarded option gets a reply that begins with a decimal number";
constexpr char kRuleSeveralClients[] = "several clients one after another are each served";
constexpr char kRuleReplyBeforeDisconnect[] = "the reply is delivered before the instance is disconnected";
constexpr char kRuleSecondStart[] =
    "a second start of the session, close to the first, does not break the first";
constexpr char kRuleExit[] = "after /COMMAND:EXIT the server ends (its own choice)";
constexpr char kRuleIdle[] = "without clients the server ends by itself (its own choice)";

// Beyond the client's schedule, how long to go on looking for a late pipe.
constexpr DWORD kLatePipeMs = 20000;
constexpr int kSuccessiveClients = 5;
// A client that reads its reply this long after sending its request.
constexpr DWORD kSlowReaderMs = 300;
constexpr DWORD kSecondServerEndMs = 5000;
constexpr DWORD kExitWaitMs = 5000;

std::string Decimal(long long number) { return std::to_string(number); }
std::string Signed(DWORD code) { return Decimal(static_cast<int32_t>(code)); }

// The request message of a request text, exactly as the client sends it.
std::vector<unsigned char> Message(const std::u16string& text) { return EncodeRequestMessage(text); }

// A request with every option that the client forwards, built by the
// client's own builder; the command asks for nothing to be done.
std::u16string FullRequestText() {
  OptionStore store;
  store.Append(u"/COMMAND:NO_OP");
  store.Append(u"/IN_FILE:C:\\VQSERVERCHECK\\IN FILES\\NONE.XML");
  store.Append(u"/OUT_FILE:C:\\VQSERVERCHECK\\OUT\\NONE.XML");
  store.Append(u"/PRODUCT_HANDLE:0");
  store.Append(u"/KILL_PID_TIMEOUT:1");
  store.Append(u"/VIEW_DIR:C:\\VQSERVERCHECK\\VIEWS\\");
  store.Append(u"/PHL_HIDDEN_LINES:0");
  return BuildRequestText(store);
}

std::u16string CommandRequest(const char16_t* command) {
  return u"\"" + std::u16string(kCommandKeyword) + command + u"\"";
}

bool RepliedWithNumber(const Exchange& exchange) {
  return exchange.end == ExchangeEnd::kReplied && BeginsWithDecimalNumber(exchange.reply);
}

class ServerChecks {
 public:
  ServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report)
      : folder_(folder), arguments_(arguments), report_(report) {}

  void Run() {
    const std::wstring session = L"VQSERVERCHECK" + std::to_wstring(checker_win32.GetCurrentProcessId());
    HANDLE server = StartAndWait(session, true);
    if (server != nullptr) {
      CheckPipeShape();
      CheckRequest(kRuleEmptyRequest, std::u16string(), "a reply");
      CheckRequest(kRuleFullRequest, FullRequestText(), "a reply");
      CheckSeveralClients();
      CheckReplyBeforeDisconnect();
      CheckSecondStart(session, server);
      CheckExit(server);
    } else {
      // Every check still has its line, so that none is taken for passed.
      for (const char* rule : {kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients,
                               kRuleReplyBeforeDisconnect, kRuleSecondStart, kRuleExit}) {
        report_.Fail(rule, "a server with a pipe to check", "not checked, see above");
      }
    }
    CheckIdleEnd(session + L"I");
    servers_.EndAll();
  }

 private:
  std::wstring Pipe(const std::wstring& session) const { return L"\\\\.\\pipe\\" + session; }

  // Starts a server for session and waits for its pipe; null when either
  // failed. Reports both only when report is set.
  HANDLE StartAndWait(const std::wstring& session, bool report) {
    const std::wstring command_line = L"\"/SESSION_ID:" + session + L"\"";
    const StartedServers::StartResult start = servers_.Start(folder_, command_line);
    HANDLE server = start.process;
    const std::string form = "vqPipeServer.exe in " + Utf8(folder_) + ", command line " + Utf8(command_line) +
                             ", flags 0x04000420";
    if (server == nullptr) {
      if (report) {
        report_.Fail(kRuleStart, "the process to start (" + form + ")",
                     "CreateProcessW failed with error " + Decimal(start.error));
        report_.Fail(kRulePipeInTime, "a started server", "not checked, see above");
      }
      return nullptr;
    }
    DWORD code = 0;
    win32.GetExitCodeProcess(server, &code);
    if (code != STILL_ACTIVE) {
      if (report) {
        report_.Fail(kRuleStart, "a running process", "it had already ended with " + Signed(code));
        report_.Fail(kRulePipeInTime, "a started server", "not checked, see above");
      }
      return nullptr;
    }
    if (report) report_.Pass(kRuleStart, form + ", current directory its folder; running");

    pipe_ = Pipe(session);
    const PipeWait wait = WaitForPipe(pipe_, server, kLatePipeMs);
    const std::string after = Decimal(static_cast<long long>(wait.elapsed_ms)) + " ms";
    if (!report) return wait.appeared ? server : nullptr;
    if (wait.appeared && wait.within_schedule) {
      report_.Pass(kRulePipeInTime, Utf8(pipe_) + " after " + after);
    } else if (wait.appeared) {
      report_.Fail(kRulePipeInTime, Utf8(pipe_) + " within about 8.2 s", "it appeared after " + after);
    } else if (wait.process_ended) {
      report_.Fail(kRulePipeInTime, Utf8(pipe_),
                   "no pipe; the server ended with " + Signed(wait.exit_code) + " after " + after);
    } else {
      report_.Fail(kRulePipeInTime, Utf8(pipe_), "no pipe after " + after);
    }
    return wait.appeared ? server : nullptr;
  }

  void CheckPipeShape() {
    const PipeShape shape = InspectPipe(pipe_);
    if (!shape.opened) {
      report_.Fail(kRuleMessagePipe, "a pipe that a client can open", "error " + Decimal(shape.open_error));
      return;
    }
    const std::string seen =
        "buffers " + Decimal(shape.in_buffer) + " bytes in, " + Decimal(shape.out_buffer) + " out; " +
        (shape.max_instances >= PIPE_UNLIMITED_INSTANCES ? std::string("unlimited")
                                                         : Decimal(shape.max_instances)) +
        " instances";
    if (shape.message_type && shape.message_read_mode) {
      report_.Pass(kRuleMessagePipe, "message type, " + seen);
    } else {
      // Type and read mode each as they came: a message-type pipe may still
      // refuse message read mode, and an unread type is no byte type.
      const std::string type = !shape.info_read
                                   ? "GetNamedPipeInfo failed with error " + Decimal(shape.info_error)
                               : shape.message_type ? std::string("a message-type pipe")
                                                    : std::string("a byte-type pipe");
      const std::string read_mode = shape.message_read_mode ? std::string("PIPE_READMODE_MESSAGE accepted")
                                                            : "PIPE_READMODE_MESSAGE refused with error " +
                                                                  Decimal(shape.read_mode_error);
      report_.Fail(kRuleMessagePipe, "a message-type pipe (the client reads it in message mode)",
                   type + ", " + read_mode);
    }
  }

  Exchange Send(const std::u16string& text, DWORD read_delay_ms = 0) {
    return ExchangeMessage(pipe_, Message(text), read_delay_ms, arguments_.reply_wait_ms);
  }

  void CheckRequest(const char* rule, const std::u16string& text, const std::string& expected) {
    const Exchange exchange = Send(text);
    const std::string seen = DescribeExchange(exchange, arguments_.reply_wait_ms);
    if (RepliedWithNumber(exchange)) {
      report_.Pass(rule,
                   seen + " to " + Decimal(static_cast<long long>(text.size())) + " units of request text");
    } else {
      report_.Fail(rule, expected + " that begins with a decimal number", seen);
    }
  }

  void CheckSeveralClients() {
    for (int client = 1; client <= kSuccessiveClients; ++client) {
      const Exchange exchange = Send(CommandRequest(kCommandNoOp));
      if (!RepliedWithNumber(exchange)) {
        report_.Fail(kRuleSeveralClients, Decimal(kSuccessiveClients) + " clients served",
                     "client " + Decimal(client) + " of " + Decimal(kSuccessiveClients) + " got " +
                         DescribeExchange(exchange, arguments_.reply_wait_ms));
        return;
      }
    }
    report_.Pass(kRuleSeveralClients, Decimal(kSuccessiveClients) + " of " + Decimal(kSuccessiveClients) +
                                          " NO_OP requests answered");
  }

  void CheckReplyBeforeDisconnect() {
    const Exchange exchange = Send(CommandRequest(kCommandNoOp), kSlowReaderMs);
    const std::string seen = DescribeExchange(exchange, arguments_.reply_wait_ms);
    if (exchange.end == ExchangeEnd::kReplied) {
      report_.Pass(kRuleReplyBeforeDisconnect,
                   seen + ", read " + Decimal(kSlowReaderMs) + " ms after the request");
    } else {
      report_.Fail(kRuleReplyBeforeDisconnect,
                   "a reply still there for a client that reads it " + Decimal(kSlowReaderMs) + " ms later",
                   seen);
    }
  }

  void CheckSecondStart(const std::wstring& session, HANDLE first) {
    const StartedServers::StartResult start = servers_.Start(folder_, L"\"/SESSION_ID:" + session + L"\"");
    HANDLE second = start.process;
    std::string fate;
    if (second == nullptr) {
      fate = "the second could not be started (error " + Decimal(start.error) + ")";
    } else if (win32.WaitForSingleObject(second, kSecondServerEndMs) == WAIT_OBJECT_0) {
      DWORD code = 0;
      win32.GetExitCodeProcess(second, &code);
      fate = "the second ended by itself with " + Signed(code);
    } else {
      win32.TerminateProcess(second, 1);
      win32.WaitForSingleObject(second, kSecondServerEndMs);
      fate = "the second was still running after " + Decimal(kSecondServerEndMs) + " ms and was ended";
    }
    if (win32.WaitForSingleObject(first, 0) == WAIT_OBJECT_0) {
      DWORD code = 0;
      win32.GetExitCodeProcess(first, &code);
      report_.Fail(kRuleSecondStart, "the first server still running",
                   fate + "; the first ended with exit code " + Signed(code));
      return;
    }
    const Exchange exchange = Send(CommandRequest(kCommandNoOp));
    if (RepliedWithNumber(exchange)) {
      report_.Pass(kRuleSecondStart, fate + "; the first still serves");
    } else {
      report_.Fail(kRuleSecondStart, "the first server still serving",
                   fate + "; then " + DescribeExchange(exchange, arguments_.reply_wait_ms));
    }
  }

  // Reports whether server ended within wait_ms; a failure only when asked.
  void ReportEnd(const char* rule, HANDLE server, DWORD wait_ms, const std::string& situation) {
    const ULONGLONG start = win32.GetTickCount64();
    if (win32.WaitForSingleObject(server, wait_ms) == WAIT_OBJECT_0) {
      DWORD code = 0;
      win32.GetExitCodeProcess(server, &code);
      report_.Pass(rule, "it ended with exit code " + Signed(code) + ", " +
                             Decimal(static_cast<long long>(win32.GetTickCount64() - start)) + " ms " +
                             situation);
      return;
    }
    const std::string running = "still running " + Decimal(wait_ms) + " ms " + situation;
    if (arguments_.expect_exit) {
      report_.Fail(rule, "the server to end (--expect-exit)", running);
    } else {
      report_.Pass(rule, running + "; not required without --expect-exit");
    }
  }

  void CheckExit(HANDLE server) {
    DWORD code = 0;
    if (win32.WaitForSingleObject(server, 0) == WAIT_OBJECT_0 && win32.GetExitCodeProcess(server, &code)) {
      report_.Pass(kRuleExit, "not asked: the server had already ended with exit code " + Signed(code));
      return;
    }
    const Exchange exchange = Send(CommandRequest(kCommandExit));
    ReportEnd(kRuleExit, server, kExitWaitMs,
              "after the reply to EXIT (" + DescribeExchange(exchange, arguments_.reply_wait_ms) + ")");
  }

  void CheckIdleEnd(const std::wstring& session) {
    HANDLE server = StartAndWait(session, false);
    if (server == nullptr) {
      report_.Fail(kRuleIdle, "a server to watch",
                   "a fresh server for the session " + Utf8(session) + " did not start or make its pipe");
      return;
    }
    Send(CommandRequest(kCommandNoOp));
    ReportEnd(kRuleIdle, server, arguments_.idle_wait_ms, "after its last client");
  }

  const std::wstring folder_;
  const CheckerArguments& arguments_;
  CheckReport& report_;
  StartedServers servers_;
  std::wstring pipe_;
};

}  // namespace

void RunServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report) {
  ServerChecks(folder, arguments, report).Run();
}

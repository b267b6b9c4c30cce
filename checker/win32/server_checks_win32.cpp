#include "checker/win32/server_checks_win32.h"

#include <windows.h>

#include <set>
#include <vector>

#include "checker/check_rules.h"
#include "checker/checked_client.h"
#include "checker/win32/checker_calls_win32.h"
#include "checker/win32/image_check_win32.h"
#include "checker/win32/server_probe_win32.h"
#include "checker/win32/traffic_checks_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "protocol/session.h"

namespace {

// Beyond the client's schedule, how long to go on looking for a late pipe.
constexpr DWORD kLatePipeMs = 5000;
// From its start, how long a second server of the session may take to end,
// beyond the time the first took to make its pipe (the second finds the
// pipe taken only when it tries to make its own).
constexpr ULONGLONG kSecondServerEndMs = 3000;
constexpr DWORD kEndedWaitMs = 5000;
constexpr DWORD kExitWaitMs = 5000;
// A client that comes while the server ends waits this long for a busy
// instance: the server is meant to be going.
constexpr DWORD kLateBusyWaitMs = 100;
constexpr int kMostLateClients = 5;

constexpr char kNotChecked[] = "not checked, see above";
constexpr char kSeeAbove[] = "see above";
constexpr char kFirstInstance[] =
    "create the pipe's first instance with FILE_FLAG_FIRST_PIPE_INSTANCE and end at once when that fails: "
    "another server serves the session already";

std::string Decimal(long long number) { return std::to_string(number); }
std::string Signed(DWORD code) { return Decimal(static_cast<int32_t>(code)); }
std::string Clients(std::size_t count) {
  return Decimal(static_cast<long long>(count)) + (count == 1 ? " client" : " clients");
}
std::string Elapsed(ULONGLONG since) {
  return Decimal(static_cast<long long>(win32.GetTickCount64() - since));
}

// The client was accepted by an instance that was closed before the
// request could be written: the pipe was being closed or broken.
bool FoundInstanceClosing(const Exchange& exchange) {
  return exchange.Accepted() && !exchange.request_written &&
         (exchange.error == ERROR_NO_DATA || exchange.error == ERROR_PIPE_NOT_CONNECTED ||
          exchange.error == ERROR_BROKEN_PIPE);
}

bool RepliedWithNumber(const Exchange& exchange) {
  return exchange.end == ExchangeEnd::kReplied && BeginsWithDecimalNumber(exchange.reply);
}

// The exit code of a process that has ended; true then.
bool Ended(HANDLE process, DWORD wait_ms, DWORD& code) {
  if (win32.WaitForSingleObject(process, wait_ms) != WAIT_OBJECT_0) return false;
  code = 0;
  win32.GetExitCodeProcess(process, &code);
  return true;
}

class ServerChecks {
 public:
  ServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report)
      : folder_(AsUtf16(folder.c_str())), arguments_(arguments), report_(report) {}

  void Run() {
    const std::u16string session =
        u"VQSERVERCHECK" +
        std::u16string(AsUtf16(std::to_wstring(checker_win32.GetCurrentProcessId()).c_str()));
    const OptionStore options = CheckedClientOptions(session, kCommandNoOp);
    const ServerStart start = PlanCheckedStart(folder_, options);
    CheckProgramImage(
        start.application_path.empty() ? folder_ + u"\\" + kServerExecutableName : start.application_path,
        report_);
    pipe_ = AsWide(kPipeNamePrefix) + std::wstring(AsWide(session.c_str()));
    ULONGLONG pipe_ms = 0;
    const HANDLE server = StartAndWait(start, true, &pipe_ms);
    if (server != nullptr) {
      const PipeShape shape = CheckPipeShape();
      CheckRequest(kRuleEmptyRequest, std::u16string());
      CheckRequest(kRuleFullRequest, BuildRequestText(options));
      // A second server of the session, started as a client that found no
      // pipe would start it, has the traffic checks' time to end.
      const ULONGLONG second_started = win32.GetTickCount64();
      const StartedServers::StartResult second = servers_.Start(start);
      TrafficPlan plan;
      plan.pipe = pipe_;
      plan.reply_wait_ms = arguments_.reply_wait_ms;
      plan.max_instances = shape.max_instances > 0 ? shape.max_instances : 1;
      const std::set<DWORD> serving = RunTrafficChecks(plan, report_);
      CheckSecondServer(server, second, second_started, pipe_ms, serving);
      CheckExit(server);
    } else {
      // Every check still has its line, so that none is taken for passed.
      for (const char* rule : {kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients,
                               kRuleReplyBeforeDisconnect, kRuleSlowReader, kRuleHangUp,
                               kRulePipeNeverMissing, kRuleSecondServer, kRuleClientDuringEnd, kRuleExit}) {
        report_.Fail(rule, "a server with a pipe to check", kNotChecked, kSeeAbove);
      }
    }
    CheckIdleEnd(session + u"I");
    servers_.EndAll();
  }

 private:
  // Starts a server as planned and waits for its pipe; null when either
  // failed. Reports both only when report is set. pipe_ms, when given, gets
  // how long the pipe took to appear.
  HANDLE StartAndWait(const ServerStart& start, bool report, ULONGLONG* pipe_ms = nullptr) {
    const std::string form = "application " + Utf8(start.application_path) + ", current directory " +
                             Utf8(start.current_directory) + ", flags 0x04000420, command line " +
                             Utf8(start.command_line);
    if (start.application_path.empty()) {
      if (report) {
        report_.Fail(kRuleStart, "a client's folder", "the folder " + Utf8(folder_) + " is not absolute",
                     "name the server's folder with its drive or share");
        report_.Fail(kRulePipeInTime, "a started server", kNotChecked, kSeeAbove);
      }
      return nullptr;
    }
    const StartedServers::StartResult started = servers_.Start(start);
    if (started.process == nullptr) {
      if (report) {
        report_.Fail(
            kRuleStart, "the server started (" + form + ")",
            "CreateProcessW failed with error " + Decimal(started.error),
            "put the server, named vqPipeServer.exe, beside the client, as a program that runs there");
        report_.Fail(kRulePipeInTime, "a started server", kNotChecked, kSeeAbove);
      }
      return nullptr;
    }
    DWORD code = 0;
    if (Ended(started.process, 0, code)) {
      if (report) {
        report_.Fail(kRuleStart, "a running process", "it had already ended with " + Signed(code),
                     "keep running after the start: read the command line as the client writes it and create "
                     "the pipe");
        report_.Fail(kRulePipeInTime, "a started server", kNotChecked, kSeeAbove);
      }
      return nullptr;
    }
    if (report) report_.Pass(kRuleStart, form + "; running");

    const PipeWait wait = WaitForPipe(pipe_, started.process, kLatePipeMs);
    if (pipe_ms != nullptr) *pipe_ms = wait.elapsed_ms;
    const std::string after = Decimal(static_cast<long long>(wait.elapsed_ms)) + " ms";
    if (!report) return wait.appeared ? started.process : nullptr;
    const std::string read_session =
        "read the value of /SESSION_ID: up to its closing quote (the client forwards more tokens behind it, "
        "see the command line above) and create " +
        Utf8(pipe_) + " at once; do slow initialisation afterwards";
    if (wait.appeared && wait.within_schedule) {
      report_.Pass(kRulePipeInTime, Utf8(pipe_) + " after " + after + "; the client's call " +
                                        Decimal(wait.client_finds_it_ms) + " ms after a start finds it");
    } else if (wait.appeared) {
      report_.Fail(kRulePipeInTime, Utf8(pipe_) + " within about 8.2 s", "it appeared after " + after,
                   "create the pipe first, and do slow initialisation afterwards");
    } else if (wait.process_ended) {
      report_.Fail(kRulePipeInTime, Utf8(pipe_),
                   "no pipe; the server ended with " + Signed(wait.exit_code) + " after " + after,
                   read_session);
    } else {
      report_.Fail(kRulePipeInTime, Utf8(pipe_), "no pipe after " + after, read_session);
    }
    return wait.appeared ? started.process : nullptr;
  }

  PipeShape CheckPipeShape() {
    const PipeShape shape = InspectPipe(pipe_);
    if (!shape.opened) {
      report_.Fail(kRuleMessagePipe, "a pipe that a client can open", "error " + Decimal(shape.open_error),
                   "let the server's own user open the pipe for reading and writing");
      return shape;
    }
    const std::string seen =
        "buffers " + Decimal(shape.in_buffer) + " bytes in, " + Decimal(shape.out_buffer) + " out; " +
        (shape.max_instances >= PIPE_UNLIMITED_INSTANCES ? std::string("unlimited")
                                                         : Decimal(shape.max_instances)) +
        " instances";
    if (shape.message_type && shape.message_read_mode) {
      report_.Pass(kRuleMessagePipe, "message type, " + seen);
      return shape;
    }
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
                 type + ", " + read_mode,
                 "create every instance with PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE");
    return shape;
  }

  ExchangeOptions Options() const {
    ExchangeOptions options;
    options.reply_wait_ms = arguments_.reply_wait_ms;
    return options;
  }
  Exchange Send(const std::u16string& text, const ExchangeOptions& options,
                UniqueHandle* keep_open = nullptr) {
    return ExchangeMessage(pipe_, EncodeRequestMessage(text), options, keep_open);
  }

  void CheckRequest(const char* rule, const std::u16string& text) {
    const Exchange exchange = Send(text, Options());
    const std::string seen = DescribeExchange(exchange, arguments_.reply_wait_ms);
    if (RepliedWithNumber(exchange)) {
      report_.Pass(rule,
                   seen + " to " + Decimal(static_cast<long long>(text.size())) + " units of request text");
    } else {
      report_.Fail(rule, "a reply that begins with a decimal number", seen, AdviseOn(exchange));
    }
  }

  // The second may take as long to find the pipe taken as the first took
  // to make it (first_pipe_ms), and then kSecondServerEndMs to end.
  void CheckSecondServer(HANDLE first, const StartedServers::StartResult& second, ULONGLONG second_started,
                         ULONGLONG first_pipe_ms, const std::set<DWORD>& serving) {
    DWORD code = 0;
    if (Ended(first, 0, code)) {
      report_.Fail(kRuleSecondServer, "the first server still running",
                   "the first ended with exit code " + Signed(code) + " once a second had started",
                   kFirstInstance);
      return;
    }
    if (second.process == nullptr) {
      report_.Fail(kRuleSecondServer, "a second start, as a client that finds no pipe makes it",
                   "CreateProcessW failed with error " + Decimal(second.error),
                   "let vqPipeServer.exe be started again while it runs");
      return;
    }
    const bool beside = serving.count(second.process_id) > 0;
    const ULONGLONG allowed = first_pipe_ms + kSecondServerEndMs;
    const ULONGLONG spent = win32.GetTickCount64() - second_started;
    const DWORD left = spent >= allowed ? 0 : static_cast<DWORD>(allowed - spent);
    const bool ended = Ended(second.process, left, code);
    const std::string fate =
        ended ? "the second ended by itself with " + Signed(code) + " within " + Elapsed(second_started) +
                    " ms of its start"
              : "the second was still running " + Elapsed(second_started) + " ms after its start";
    if (beside) {
      report_.Fail(kRuleSecondServer, "clients served by the first server only",
                   "the second (process " + Decimal(second.process_id) +
                       ") served clients while the first ran; " + fate,
                   kFirstInstance);
    } else if (!ended) {
      report_.Fail(kRuleSecondServer, "the second server to end by itself", fate + " and was ended",
                   kFirstInstance);
    } else {
      report_.Pass(kRuleSecondServer, fate + ", and served no client");
    }
    if (!ended) {
      win32.TerminateProcess(second.process, 1);
      win32.WaitForSingleObject(second.process, kEndedWaitMs);
    }
  }

  // Clients that come after the reply to EXIT: the first while the EXIT
  // client still holds its end, so that the server cannot have ended yet,
  // then a few more until the server takes no client. Each must be served
  // or find no instance; one that an instance takes and nobody serves would
  // fail with -1 when the process ends.
  void CheckExit(HANDLE server) {
    DWORD code = 0;
    if (Ended(server, 0, code)) {
      report_.Fail(kRuleClientDuringEnd, "a server that ends after EXIT",
                   "not checked: the server had already ended with exit code " + Signed(code), kSeeAbove);
      report_.Pass(kRuleExit, "not asked: the server had already ended with exit code " + Signed(code));
      return;
    }
    UniqueHandle exit_client;
    const Exchange exit = Send(CommandRequestText(kCommandExit), Options(), &exit_client);
    ExchangeOptions late_options = Options();
    late_options.busy_wait_ms = kLateBusyWaitMs;
    std::vector<Exchange> late = {Send(CommandRequestText(kCommandNoOp), late_options)};
    exit_client.Reset();
    const ULONGLONG closed = win32.GetTickCount64();
    while (late.size() < static_cast<std::size_t>(kMostLateClients) &&
           late.back().end == ExchangeEnd::kReplied && !Ended(server, 0, code)) {
      late.push_back(Send(CommandRequestText(kCommandNoOp), late_options));
    }
    int served = 0;
    int refused = 0;
    int closing = 0;
    for (std::size_t i = 0; i < late.size(); ++i) {
      const Exchange& client = late[i];
      if (client.end == ExchangeEnd::kReplied) {
        ++served;
      } else if (!client.Accepted()) {
        ++refused;
      } else if (i > 0 && FoundInstanceClosing(client)) {
        // Once its clients are done, a server that ends closes its
        // instances; one that a client took a moment before it was closed
        // drops that client before the request is written, which no server
        // can prevent.
        ++closing;
      } else {
        report_.Fail(
            kRuleClientDuringEnd, "each client served or finding no pipe",
            "client " + Decimal(static_cast<long long>(i) + 1) +
                " after the reply to EXIT was accepted and got " +
                DescribeExchange(client, arguments_.reply_wait_ms),
            "once the end is decided, go on serving every client an instance takes until the process "
            "ends, or close each instance at once: an instance left open accepts clients that nobody "
            "serves");
        served = -1;
        break;
      }
    }
    if (served >= 0) {
      report_.Pass(kRuleClientDuringEnd,
                   Clients(late.size()) + " after the reply to EXIT, the first while the " +
                       "EXIT client still held its end: " + Decimal(served) + " served, " + Decimal(refused) +
                       " found no free instance or no pipe, " + Decimal(closing) +
                       " an instance that was closing");
    }
    if (exit.end != ExchangeEnd::kReplied) {
      // Nothing to wait for: the server was not told.
      const std::string came = "EXIT got " + DescribeExchange(exit, arguments_.reply_wait_ms);
      if (arguments_.expect_exit) {
        report_.Fail(kRuleExit, "the server to end (--expect-exit)", came, "answer EXIT, then end");
      } else {
        report_.Pass(kRuleExit, "not waited for: " + came + "; not required without --expect-exit");
      }
      return;
    }
    ReportEnd(kRuleExit, server, kExitWaitMs, closed,
              "after the reply to EXIT (" + DescribeExchange(exit, arguments_.reply_wait_ms) + ") was read",
              "end the process once the reply to EXIT has been delivered");
  }

  // Reports whether server ended within wait_ms of since; a failure only
  // with --expect-exit.
  void ReportEnd(const char* rule, HANDLE server, DWORD wait_ms, ULONGLONG since,
                 const std::string& situation, const std::string& fix) {
    DWORD code = 0;
    if (Ended(server, wait_ms, code)) {
      report_.Pass(rule,
                   "it ended with exit code " + Signed(code) + ", " + Elapsed(since) + " ms " + situation);
      return;
    }
    const std::string running = "still running " + Elapsed(since) + " ms " + situation;
    if (arguments_.expect_exit) {
      report_.Fail(rule, "the server to end (--expect-exit)", running, fix);
    } else {
      report_.Pass(rule, running + "; not required without --expect-exit");
    }
  }

  void CheckIdleEnd(const std::u16string& session) {
    if (!arguments_.expect_exit) {
      report_.Skip(kRuleIdle, "waited for only with --expect-exit");
      return;
    }
    pipe_ = AsWide(kPipeNamePrefix) + std::wstring(AsWide(session.c_str()));
    HANDLE server =
        StartAndWait(PlanCheckedStart(folder_, CheckedClientOptions(session, kCommandNoOp)), false);
    if (server == nullptr) {
      report_.Fail(kRuleIdle, "a server to watch",
                   "a fresh server for the session " + Utf8(session) + " did not start or make its pipe",
                   kSeeAbove);
      return;
    }
    Send(CommandRequestText(kCommandNoOp), Options());
    ReportEnd(kRuleIdle, server, arguments_.idle_wait_ms, win32.GetTickCount64(), "after its last client",
              "end by itself after a time without clients");
  }

  const std::u16string folder_;
  const CheckerArguments& arguments_;
  CheckReport& report_;
  StartedServers servers_;
  std::wstring pipe_;
};

}  // namespace

void RunServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report) {
  ServerChecks(folder, arguments, report).Run();
}

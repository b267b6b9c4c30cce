#include "checker/win32/server_checks_win32.h"

#include <windows.h>

#include <set>
#include <vector>

#include "checker/check_rules.h"
#include "checker/checked_client.h"
#include "checker/win32/check_helpers_win32.h"
#include "checker/win32/checker_calls_win32.h"
#include "checker/win32/ending_checks_win32.h"
#include "checker/win32/image_check_win32.h"
#include "checker/win32/owner_check_win32.h"
#include "checker/win32/server_probe_win32.h"
#include "checker/win32/traffic_checks_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "protocol/session.h"

using vq::BeginsWithDecimalNumber;
using vq::kCommandNoOp;

namespace {

// Beyond the client's schedule, how long to go on looking for a late pipe.
constexpr DWORD kLatePipeMs = 5000;

constexpr char kNotChecked[] = "not checked, see above";
constexpr char kSeeAbove[] = "see above";

bool RepliedWithNumber(const Exchange& exchange) {
  return exchange.end == ExchangeEnd::kReplied && BeginsWithDecimalNumber(exchange.reply);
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
    pipe_ = AsWide(MakePipeName(session).c_str());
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
      CheckSecondServer(server, second, second_started, pipe_ms, serving, report_);
      // After the clients that the other checks count, so that its own
      // connection shifts none of them.
      CheckPipeOwner(pipe_, report_);
      CheckExit(server, pipe_, arguments_, report_);
    } else {
      // Every check still has its line, so that none is taken for passed.
      for (const char* rule :
           {kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleSeveralClients,
            kRuleReplyBeforeDisconnect, kRuleSlowReader, kRuleHangUp, kRulePipeNeverMissing,
            kRuleSecondServer, kRulePipeOwner, kRuleClientDuringEnd, kRuleExit}) {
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

  void CheckIdleEnd(const std::u16string& session) {
    if (!arguments_.expect_exit) {
      report_.Skip(kRuleIdle, "waited for only with --expect-exit");
      return;
    }
    pipe_ = AsWide(MakePipeName(session).c_str());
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
              "end by itself after a time without clients", arguments_, report_);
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

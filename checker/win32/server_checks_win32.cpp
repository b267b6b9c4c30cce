#include "checker/win32/server_checks_win32.h"

#include <windows.h>

#include <set>
#include <vector>

#include "checker/check_rules.h"
#include "checker/checked_client.h"
#include "checker/end_advice.h"
#include "checker/session_name.h"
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
using vq::kCommandGetProcessId;
using vq::kCommandNoOp;

namespace {

// Beyond the client's schedule, how long to go on looking for a late pipe.
constexpr DWORD kLatePipeMs = 5000;

constexpr char kNotChecked[] = "not checked, see above";
constexpr char kSeeAbove[] = "see above";

bool RepliedWithNumber(const Exchange& exchange) {
  return exchange.end == ExchangeEnd::kReplied && BeginsWithDecimalNumber(exchange.reply);
}

// A session that no other process can foresee. Should the system have no
// random bits to give, the time and the checker's process id still make
// one that no earlier run used.
std::u16string RandomSession() {
  uint64_t random = 0;
  if (!BCRYPT_SUCCESS(checker_win32.BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&random),
                                                    sizeof(random), BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    random = (win32.GetTickCount64() << 20) ^ win32.GetCurrentProcessId();
  }
  return CheckSessionName(random);
}

class ServerChecks {
 public:
  ServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report)
      : folder_(AsUtf16(folder.c_str())), arguments_(arguments), report_(report) {}

  void Run() {
    const std::u16string session = RandomSession();
    const OptionStore options = CheckedClientOptions(session, kCommandNoOp);
    const ServerStart start = PlanCheckedStart(folder_, options);
    CheckProgramImage(
        start.application_path.empty() ? folder_ + u"\\" + kServerExecutableName : start.application_path,
        report_);
    pipe_ = AsWide(MakePipeName(session).c_str());
    ULONGLONG pipe_ms = 0;
    const HANDLE server = StartAndWait(start, true, &pipe_ms);
    server_ = server;
    if (server != nullptr) {
      const PipeShape shape = CheckPipeShape();
      CheckRequest(kRuleEmptyRequest, std::u16string());
      CheckRequest(kRuleFullRequest, BuildRequestText(options));
      CheckReplyEncoding(started_id_);
      // A second server of the session, started as a client that found no
      // pipe would start it, has the traffic checks' time to end.
      const ULONGLONG second_started = win32.GetTickCount64();
      const StartedServers::StartResult second = servers_.Start(start);
      own_servers_.insert(second.process_id);
      TrafficPlan plan;
      plan.pipe = pipe_;
      plan.server = server;
      plan.own_servers = &own_servers_;
      plan.reply_wait_ms = arguments_.reply_wait_ms;
      plan.max_instances = shape.max_instances > 0 ? shape.max_instances : 1;
      const std::set<DWORD> serving = RunTrafficChecks(plan, report_);
      CheckSecondServer(server, second, second_started, pipe_ms, serving, report_);
      // After the clients that the other checks count, so that its own
      // connection shifts none of them.
      CheckPipeOwner(pipe_, report_);
      CheckExit(server, pipe_, plan.max_instances, own_servers_, arguments_, report_);
    } else {
      // Every check still has its line, so that none is taken for passed.
      for (const char* rule :
           {kRuleOwnPipe, kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleReplyEncoding,
            kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSlowReader, kRuleHangUp,
            kRulePipeNeverMissing, kRuleSecondServer, kRulePipeOwner, kRuleExitReply, kRuleClientBeforeExit,
            kRuleClientDuringEnd, kRuleExit}) {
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
    own_servers_.insert(started.process_id);
    started_id_ = started.process_id;
    DWORD code = 0;
    if (Ended(started.process, 0, code)) {
      if (report) {
        const EndAdvice end = AdviseOnEnd(code, EndMoment::kAtStart);
        report_.Fail(kRuleStart, "a running process", "it had already ended with " + end.seen, end.fix);
        report_.Fail(kRulePipeInTime, "a started server", kNotChecked, kSeeAbove);
      }
      return nullptr;
    }
    if (report) report_.Pass(kRuleStart, form + "; running");

    const PipeWait wait = WaitForPipe(pipe_, started.process, kLatePipeMs);
    if (pipe_ms != nullptr) *pipe_ms = wait.elapsed_ms;
    const std::string after = Decimal(static_cast<long long>(wait.elapsed_ms)) + " ms";
    if (!report) return wait.appeared ? started.process : nullptr;
    if (wait.appeared && wait.within_schedule) {
      report_.Pass(kRulePipeInTime, Utf8(pipe_) + " after " + after + "; the client's call " +
                                        Decimal(wait.client_finds_it_ms) + " ms after a start finds it");
    } else if (wait.appeared) {
      report_.Fail(kRulePipeInTime, Utf8(pipe_) + " within about 8.2 s", "it appeared after " + after,
                   "create the pipe first, and do slow initialisation afterwards");
    } else if (wait.process_ended) {
      const EndAdvice end = AdviseOnEnd(wait.exit_code, EndMoment::kAtStart);
      report_.Fail(kRulePipeInTime, Utf8(pipe_),
                   "no pipe after " + after + "; the server had ended with " + end.seen, end.fix);
    } else {
      report_.Fail(kRulePipeInTime, Utf8(pipe_), "no pipe after " + after, kReadSession);
    }
    return wait.appeared ? started.process : nullptr;
  }

  PipeShape CheckPipeShape() {
    const PipeShape shape = InspectPipe(pipe_);
    if (!shape.opened) {
      for (const char* rule : {kRuleOwnPipe, kRuleMessagePipe}) {
        report_.Fail(rule, "a pipe that a client can open", "error " + Decimal(shape.open_error),
                     "let the server's own user open the pipe for reading and writing");
      }
      return shape;
    }
    if (shape.server_process_id == 0) {
      report_.Pass(kRuleOwnPipe, "not known: the system did not say which process serves the pipe");
    } else if (own_servers_.count(shape.server_process_id) > 0) {
      report_.Pass(kRuleOwnPipe, "process " + Decimal(shape.server_process_id) + ", the started server");
    } else {
      report_.Fail(kRuleOwnPipe,
                   "the pipe served by process " + Decimal(started_id_) + ", the started server",
                   "process " + Decimal(shape.server_process_id) + " serves it", kOtherServerAdvice);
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
    options.own_servers = &own_servers_;
    return options;
  }
  Exchange Send(const std::u16string& text, const ExchangeOptions& options,
                UniqueHandle* keep_open = nullptr) {
    return ExchangeMessage(pipe_, EncodeRequestMessage(text), options, keep_open);
  }

  void CheckRequest(const char* rule, const std::u16string& text) {
    const Exchange exchange = Send(text, Options());
    const std::string seen = DescribeExchange(exchange, arguments_.reply_wait_ms);
    EndAdvice end;
    if (RepliedWithNumber(exchange)) {
      report_.Pass(rule,
                   seen + " to " + Decimal(static_cast<long long>(text.size())) + " units of request text");
    } else if (EndedWith(server_, EndMoment::kWhileServing, end)) {
      report_.Fail(rule, "a reply that begins with a decimal number",
                   seen + "; the server had ended with " + end.seen, end.fix);
    } else {
      report_.Fail(rule, "a reply that begins with a decimal number", seen, AdviseOn(exchange));
    }
  }

  // A reply of several characters, which 8-bit text cannot pass for UTF-16:
  // the server's process id, as the client reads it.
  void CheckReplyEncoding(DWORD server_id) {
    const Exchange exchange = Send(CommandRequestText(kCommandGetProcessId), Options());
    const std::string seen = DescribeExchange(exchange, arguments_.reply_wait_ms);
    EndAdvice end;
    const std::string expected = "UTF-16LE text that the client reads as " + Decimal(server_id) +
                                 " (the server's process id) or as an "
                                 "error code below 0";
    if (exchange.end != ExchangeEnd::kReplied && EndedWith(server_, EndMoment::kWhileServing, end)) {
      report_.Fail(kRuleReplyEncoding, expected, seen + "; the server had ended with " + end.seen, end.fix);
    } else if (exchange.end != ExchangeEnd::kReplied) {
      report_.Fail(kRuleReplyEncoding, expected, seen, AdviseOn(exchange));
    } else if (exchange.reading.value == static_cast<int32_t>(server_id)) {
      report_.Pass(kRuleReplyEncoding, seen + " in " +
                                           Decimal(static_cast<long long>(exchange.reading.bytes)) +
                                           " bytes, the server's process id");
    } else if (exchange.reading.value < 0) {
      report_.Pass(kRuleReplyEncoding, seen + " in " +
                                           Decimal(static_cast<long long>(exchange.reading.bytes)) +
                                           " bytes, an error code: the server does not give its process id");
    } else {
      report_.Fail(
          kRuleReplyEncoding, expected,
          seen + ", which the client reads as " + Decimal(exchange.reading.value),
          std::string("answer GET_PROCESS_ID with GetCurrentProcessId() in decimal, or with an error "
                      "code below 0 when the server does not know it; ") +
              kUtf16Advice);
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
  // Every server started, and the last; only these may serve the pipe.
  std::set<DWORD> own_servers_;
  DWORD started_id_ = 0;
  HANDLE server_ = nullptr;  // the server under check, once its pipe is there
};

}  // namespace

void RunServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report) {
  ServerChecks(folder, arguments, report).Run();
}

#include "checker/win32/ending_checks_win32.h"

#include <vector>

#include "checker/check_rules.h"
#include "checker/checked_client.h"
#include "checker/end_advice.h"
#include "checker/win32/check_helpers_win32.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/request.h"

namespace {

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
// The client that connected before EXIT sends its request only this long
// after the EXIT client has gone: a server that ends under a connected
// client has ended by then, and its client is dropped for certain instead
// of being served by luck before the end.
constexpr DWORD kEarlyClientHoldMs = 250;

constexpr char kFirstInstance[] =
    "create the pipe's first instance with FILE_FLAG_FIRST_PIPE_INSTANCE and end at once when that fails: "
    "another server serves the session already";

std::string Clients(std::size_t count) {
  return Decimal(static_cast<long long>(count)) + (count == 1 ? " client" : " clients");
}

// Once its clients are done, a server that ends closes its instances; a
// client that an instance took a moment before its close is dropped at
// once (its request may already lie in the pipe), which no server can
// prevent, since Windows has no way to stop an instance from accepting and
// close it in one step. Such a client met an instance that was closing.
constexpr ULONGLONG kClosingMomentMs = 100;

bool FoundInstanceClosing(const Exchange& exchange) {
  const bool dropped = exchange.end == ExchangeEnd::kDropped || exchange.end == ExchangeEnd::kWriteFailed ||
                       exchange.end == ExchangeEnd::kNotMessageMode;
  const bool closed = exchange.error == ERROR_NO_DATA || exchange.error == ERROR_PIPE_NOT_CONNECTED ||
                      exchange.error == ERROR_BROKEN_PIPE;
  return dropped && closed && exchange.connected_ms < kClosingMomentMs;
}

ExchangeOptions Options(const CheckerArguments& arguments, const std::set<DWORD>& own_servers) {
  ExchangeOptions options;
  options.reply_wait_ms = arguments.reply_wait_ms;
  options.own_servers = &own_servers;
  return options;
}

Exchange Send(const std::wstring& pipe, const char16_t* command, const ExchangeOptions& options,
              UniqueHandle* keep_open = nullptr) {
  return ExchangeMessage(pipe, EncodeRequestMessage(CommandRequestText(command)), options, keep_open);
}

}  // namespace

void CheckSecondServer(HANDLE first, const StartedServers::StartResult& second, ULONGLONG second_started,
                       ULONGLONG first_pipe_ms, const std::set<DWORD>& serving, CheckReport& report) {
  DWORD code = 0;
  if (Ended(first, 0, code)) {
    // -11 is what a first server that took the second's refusal for its
    // own would end with; any other end is the first's own.
    const EndAdvice end = AdviseOnEnd(code, EndMoment::kWhileServing);
    report.Fail(kRuleSecondServer, "the first server still running",
                "the first ended with " + end.seen + " once a second had started",
                static_cast<int32_t>(code) == -11 ? kFirstInstance : end.fix);
    return;
  }
  if (second.process == nullptr) {
    report.Fail(kRuleSecondServer, "a second start, as a client that finds no pipe makes it",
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
      ended ? "the second ended by itself with " + Signed(code) + " within " + ElapsedMs(second_started) +
                  " ms of its start"
            : "the second was still running " + ElapsedMs(second_started) + " ms after its start";
  if (beside) {
    report.Fail(
        kRuleSecondServer, "clients served by the first server only",
        "the second (process " + Decimal(second.process_id) + ") served clients while the first ran; " + fate,
        kFirstInstance);
  } else if (!ended) {
    report.Fail(kRuleSecondServer, "the second server to end by itself", fate + " and was ended",
                kFirstInstance);
  } else {
    report.Pass(kRuleSecondServer, fate + ", and served no client");
  }
  if (!ended) {
    win32.TerminateProcess(second.process, 1);
    win32.WaitForSingleObject(second.process, kEndedWaitMs);
  }
}

namespace {

// What happened around EXIT.
struct ExitRun {
  Exchange exit;
  std::vector<Exchange> late;
  ULONGLONG closed = 0;  // when the EXIT client closed its end
  bool with_early_client = false;
  Exchange early;  // the client that connected before EXIT
  bool early_connected = false;
  bool ended_under_early = false;  // the server ended while the early client was connected
  DWORD early_end_code = 0;
};

// Clients that come after the reply to EXIT: the first while the EXIT
// client still holds its end, so that the server cannot have ended yet,
// then a few more until the server takes no client.
void SendExitAndLateClients(HANDLE server, const std::wstring& pipe, const ExchangeOptions& options,
                            ExitRun& run) {
  UniqueHandle exit_client;
  run.exit = Send(pipe, kCommandExit, options, &exit_client);
  ExchangeOptions late_options = options;
  late_options.busy_wait_ms = kLateBusyWaitMs;
  run.late = {Send(pipe, kCommandNoOp, late_options)};
  exit_client.Reset();
  run.closed = win32.GetTickCount64();
  DWORD code = 0;
  while (run.late.size() < static_cast<std::size_t>(kMostLateClients) &&
         run.late.back().end == ExchangeEnd::kReplied && !Ended(server, 0, code)) {
    run.late.push_back(Send(pipe, kCommandNoOp, late_options));
  }
}

ExitRun RunExit(HANDLE server, const std::wstring& pipe, bool with_early_client,
                const ExchangeOptions& options) {
  ExitRun run;
  run.with_early_client = with_early_client;
  if (!with_early_client) {
    SendExitAndLateClients(server, pipe, options, run);
    return run;
  }
  // The early client is connected, its request not yet written, for all of
  // EXIT: a server may not end while a client it has accepted waits.
  ExchangeOptions early = options;
  early.connected = [&] {
    run.early_connected = true;
    SendExitAndLateClients(server, pipe, options, run);
    const ULONGLONG spent = win32.GetTickCount64() - run.closed;
    run.ended_under_early =
        Ended(server, spent >= kEarlyClientHoldMs ? 0 : kEarlyClientHoldMs - static_cast<DWORD>(spent),
              run.early_end_code);
  };
  run.early = Send(pipe, kCommandNoOp, early);
  // No instance took it: EXIT without it.
  if (!run.early_connected) SendExitAndLateClients(server, pipe, options, run);
  return run;
}

void ReportEarlyClient(const ExitRun& run, const CheckerArguments& arguments, CheckReport& report) {
  const std::string expected = "the client served after the reply to EXIT";
  if (!run.with_early_client) {
    report.Pass(kRuleClientBeforeExit, "not checked: the pipe has one instance, which the EXIT client takes");
  } else if (!run.early_connected) {
    report.Fail(kRuleClientBeforeExit, "an instance to take a client before EXIT",
                "it got " + DescribeExchange(run.early, arguments.reply_wait_ms), AdviseOn(run.early));
  } else if (run.early.end == ExchangeEnd::kReplied) {
    report.Pass(kRuleClientBeforeExit, DescribeExchange(run.early, arguments.reply_wait_ms) +
                                           ", its request sent " + Decimal(kEarlyClientHoldMs) +
                                           " ms after the EXIT client had gone");
  } else if (run.ended_under_early) {
    report.Fail(
        kRuleClientBeforeExit, expected,
        "the server ended with " + Signed(run.early_end_code) + " while the client was connected; it got " +
            DescribeExchange(run.early, arguments.reply_wait_ms),
        "after EXIT, let every instance finish the client it has (read its request, reply, wait until "
        "it has gone) before the process ends; close only the instances without a client");
  } else {
    report.Fail(kRuleClientBeforeExit, expected,
                "it got " + DescribeExchange(run.early, arguments.reply_wait_ms), AdviseOn(run.early));
  }
}

}  // namespace

// Each late client must be served or find no instance; one that an
// instance takes and nobody serves would fail with -1 when the process
// ends.
void CheckExit(HANDLE server, const std::wstring& pipe, DWORD max_instances,
               const std::set<DWORD>& own_servers, const CheckerArguments& arguments, CheckReport& report) {
  DWORD code = 0;
  if (Ended(server, 0, code)) {
    const EndAdvice end = AdviseOnEnd(code, EndMoment::kWhileServing);
    for (const char* rule : {kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd}) {
      report.Fail(rule, "a server to ask for EXIT",
                  "not checked: the server had already ended with " + end.seen, end.fix);
    }
    report.Pass(kRuleExit, "not asked: the server had already ended with exit code " + Signed(code));
    return;
  }
  const ExitRun run = RunExit(server, pipe, max_instances > 1, Options(arguments, own_servers));
  const std::vector<Exchange>& late = run.late;
  const Exchange& exit = run.exit;
  if (exit.end == ExchangeEnd::kReplied) {
    report.Pass(kRuleExitReply, DescribeExchange(exit, arguments.reply_wait_ms));
  } else {
    report.Fail(kRuleExitReply, "a reply to EXIT (the client waits for it, and ends with -1 without one)",
                DescribeExchange(exit, arguments.reply_wait_ms),
                exit.end == ExchangeEnd::kDropped || exit.end == ExchangeEnd::kNoReply
                    ? "write the reply to EXIT and wait until its client has gone (or flush the pipe) before "
                      "ending the process: ending is the server's choice, the reply is not"
                    : AdviseOn(exit));
  }
  ReportEarlyClient(run, arguments, report);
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
      report.Fail(kRuleClientDuringEnd, "each client served or finding no pipe",
                  "client " + Decimal(static_cast<long long>(i) + 1) +
                      " after the reply to EXIT was accepted and got " +
                      DescribeExchange(client, arguments.reply_wait_ms),
                  client.end == ExchangeEnd::kNotUtf16 || client.end == ExchangeEnd::kOtherServer
                      ? AdviseOn(client)
                      : "once the end is decided, go on serving every client an instance takes until the "
                        "process ends, or close each instance at once: an instance left open accepts clients "
                        "that nobody serves");
      served = -1;
      break;
    }
  }
  if (served >= 0) {
    report.Pass(kRuleClientDuringEnd, Clients(late.size()) +
                                          " after the reply to EXIT, the first while the " +
                                          "EXIT client still held its end: " + Decimal(served) + " served, " +
                                          Decimal(refused) + " found no free instance or no pipe, " +
                                          Decimal(closing) + " an instance that was closing");
  }
  if (exit.end != ExchangeEnd::kReplied) {
    // Nothing to wait for: the server was not told.
    const std::string came = "EXIT got " + DescribeExchange(exit, arguments.reply_wait_ms);
    if (arguments.expect_exit) {
      report.Fail(kRuleExit, "the server to end (--expect-exit)", came, "answer EXIT, then end");
    } else {
      report.Pass(kRuleExit, "not waited for: " + came + "; not required without --expect-exit");
    }
    return;
  }
  ReportEnd(kRuleExit, server, kExitWaitMs, run.closed,
            "after the reply to EXIT (" + DescribeExchange(exit, arguments.reply_wait_ms) + ") was read",
            "end the process once the reply to EXIT has been delivered", arguments, report);
}

void ReportEnd(const char* rule, HANDLE server, DWORD wait_ms, ULONGLONG since, const std::string& situation,
               const std::string& fix, const CheckerArguments& arguments, CheckReport& report) {
  DWORD code = 0;
  if (Ended(server, wait_ms, code)) {
    report.Pass(rule,
                "it ended with exit code " + Signed(code) + ", " + ElapsedMs(since) + " ms " + situation);
    return;
  }
  const std::string running = "still running " + ElapsedMs(since) + " ms " + situation;
  if (arguments.expect_exit) {
    report.Fail(rule, "the server to end (--expect-exit)", running, fix);
  } else {
    report.Pass(rule, running + "; not required without --expect-exit");
  }
}

#include "checker/win32/ending_checks_win32.h"

#include <vector>

#include "checker/checked_client.h"
#include "checker/exit_judge.h"
#include "checker/start_judge.h"
#include "checker/win32/check_helpers_win32.h"
#include "platform/win32/win32_calls.h"
#include "protocol/keywords.h"
#include "protocol/request.h"

using vq::kCommandExit;
using vq::kCommandNoOp;

namespace {

constexpr DWORD kEndedWaitMs = 5000;
// A client that comes while the server ends waits this long for a busy
// instance: the server is meant to be going.
constexpr DWORD kLateBusyWaitMs = 100;
constexpr int kMostLateClients = 5;
// The client that connected before EXIT sends its request only this long
// after the EXIT client has gone: a server that ends under a connected
// client has ended by then, and its client is dropped for certain instead
// of being served by luck before the end.
constexpr DWORD kEarlyClientHoldMs = 250;

ExchangeOptions Options(const CheckerArguments& arguments, const std::set<uint32_t>& own_servers) {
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
                       ULONGLONG first_pipe_ms, const std::set<uint32_t>& serving, CheckReport& report) {
  SecondServerRecord record;
  record.first = LookAtEnd(first, 0, second_started);
  record.created = second.process != nullptr;
  record.create_error = second.error;
  record.process_id = second.process_id;
  const bool wait = !record.first.ended && record.created;
  if (wait) {
    const ULONGLONG allowed = first_pipe_ms + kSecondServerEndMs;
    const ULONGLONG spent = win32.GetTickCount64() - second_started;
    record.second =
        LookAtEnd(second.process, spent >= allowed ? 0 : static_cast<DWORD>(allowed - spent), second_started);
  }
  JudgeSecondServer(record, serving, report);
  if (wait && !record.second.ended) {
    win32.TerminateProcess(second.process, 1);
    win32.WaitForSingleObject(second.process, kEndedWaitMs);
  }
}

namespace {

// Clients that come after the reply to EXIT: the first while the EXIT
// client still holds its end, so that the server cannot have ended yet,
// then a few more until the server takes no client. Gives when the EXIT
// client closed its end.
ULONGLONG SendExitAndLateClients(HANDLE server, const std::wstring& pipe, const ExchangeOptions& options,
                                 ExitRecord& record) {
  UniqueHandle exit_client;
  record.exit = Send(pipe, kCommandExit, options, &exit_client);
  ExchangeOptions late_options = options;
  late_options.busy_wait_ms = kLateBusyWaitMs;
  record.late = {Send(pipe, kCommandNoOp, late_options)};
  exit_client.Reset();
  const ULONGLONG closed = win32.GetTickCount64();
  DWORD code = 0;
  while (record.late.size() < static_cast<std::size_t>(kMostLateClients) &&
         record.late.back().end == ExchangeEnd::kReplied && !Ended(server, 0, code)) {
    record.late.push_back(Send(pipe, kCommandNoOp, late_options));
  }
  return closed;
}

ExitRecord RecordExit(HANDLE server, const std::wstring& pipe, bool with_early_client,
                      const ExchangeOptions& options, DWORD exit_wait_ms) {
  ExitRecord record;
  record.before = LookAtEnd(server, 0, win32.GetTickCount64());
  if (record.before.ended) return record;
  record.with_early_client = with_early_client;
  record.hold_ms = kEarlyClientHoldMs;
  ULONGLONG closed = 0;
  if (with_early_client) {
    // The early client is connected, its request not yet written, for all
    // of EXIT: a server may not end while a client it has accepted waits.
    ExchangeOptions early = options;
    early.connected = [&] {
      record.early_connected = true;
      closed = SendExitAndLateClients(server, pipe, options, record);
      const ULONGLONG spent = win32.GetTickCount64() - closed;
      record.under_early = LookAtEnd(
          server, spent >= kEarlyClientHoldMs ? 0 : kEarlyClientHoldMs - static_cast<DWORD>(spent), closed);
    };
    record.early = Send(pipe, kCommandNoOp, early);
  }
  // No early client, or no instance took it: EXIT without it.
  if (!record.early_connected) closed = SendExitAndLateClients(server, pipe, options, record);
  if (record.exit.end == ExchangeEnd::kReplied) record.after_exit = LookAtEnd(server, exit_wait_ms, closed);
  return record;
}

}  // namespace

void CheckExit(HANDLE server, const std::wstring& pipe, DWORD max_instances,
               const std::set<uint32_t>& own_servers, const CheckerArguments& arguments,
               CheckReport& report) {
  JudgeExit(
      RecordExit(server, pipe, max_instances > 1, Options(arguments, own_servers), arguments.exit_wait_ms),
      arguments, report);
}

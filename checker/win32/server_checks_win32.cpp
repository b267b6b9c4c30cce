#include "checker/win32/server_checks_win32.h"

#include <windows.h>

#include <set>
#include <vector>

#include "checker/check_rules.h"
#include "checker/checked_client.h"
#include "checker/exit_judge.h"
#include "checker/serving_judge.h"
#include "checker/session_name.h"
#include "checker/start_judge.h"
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
#include "protocol/request.h"
#include "protocol/session.h"

using vq::kCommandGetProcessId;
using vq::kCommandNoOp;

namespace {

// Beyond the client's schedule, how long to go on looking for a late pipe.
constexpr DWORD kLatePipeMs = 5000;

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
    StartRecord started;
    HANDLE server = Start(start, started);
    JudgeStart(started, report_);
    if (server != nullptr) {
      if (!WaitForItsPipe(server, started)) server = nullptr;
      JudgePipeInTime(started, report_);
    }
    server_ = server;
    if (server != nullptr) {
      const PipeShape shape = InspectPipe(pipe_);
      JudgePipeShape(shape, started_id_, own_servers_, report_);
      JudgeRequest(kRuleEmptyRequest, Request(std::u16string(), Served), arguments_.reply_wait_ms, report_);
      JudgeRequest(kRuleFullRequest, Request(BuildRequestText(options), Served), arguments_.reply_wait_ms,
                   report_);
      JudgeReplyEncoding(Request(CommandRequestText(kCommandGetProcessId), Replied), started_id_,
                         arguments_.reply_wait_ms, report_);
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
      const std::set<uint32_t> serving = RunTrafficChecks(plan, report_);
      CheckSecondServer(server, second, second_started, started.wait.elapsed_ms, serving, report_);
      // After the clients that the other checks count, so that its own
      // connection shifts none of them.
      CheckPipeOwner(pipe_, report_);
      CheckExit(server, pipe_, plan.max_instances, own_servers_, arguments_, report_);
    } else {
      JudgeWithoutServer(report_);
    }
    CheckIdleEnd(session + u"I");
    servers_.EndAll();
  }

 private:
  // Starts a server as planned, into record; null when it did not start or
  // had ended at once.
  HANDLE Start(const ServerStart& start, StartRecord& record) {
    record.folder = folder_;
    record.start = start;
    record.pipe = AsUtf16(pipe_.c_str());
    if (start.application_path.empty()) return nullptr;
    const StartedServers::StartResult started = servers_.Start(start);
    record.created = started.process != nullptr;
    record.create_error = started.error;
    if (!record.created) return nullptr;
    own_servers_.insert(started.process_id);
    started_id_ = started.process_id;
    record.at_start = LookAtEnd(started.process, 0, win32.GetTickCount64());
    return record.at_start.ended ? nullptr : started.process;
  }
  // Waits, into record, for the pipe of the server just started; whether
  // it appeared.
  bool WaitForItsPipe(HANDLE server, StartRecord& record) {
    record.wait = WaitForPipe(pipe_, server, kLatePipeMs);
    return record.wait.appeared;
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

  // Sends text as a request; the server is looked at when the exchange is
  // not as good (Served or Replied) should say.
  RequestRecord Request(const std::u16string& text, bool (*good)(const Exchange&)) {
    RequestRecord record;
    record.exchange = Send(text, Options());
    record.request_units = text.size();
    if (!good(record.exchange)) record.server = LookAtEnd(server_, kEndingWaitMs, win32.GetTickCount64());
    return record;
  }

  void CheckIdleEnd(const std::u16string& session) {
    IdleRecord record;
    record.session = session;
    if (arguments_.expect_exit) {
      pipe_ = AsWide(MakePipeName(session).c_str());
      StartRecord started;
      const HANDLE server =
          Start(PlanCheckedStart(folder_, CheckedClientOptions(session, kCommandNoOp)), started);
      record.with_pipe = server != nullptr && WaitForItsPipe(server, started);
      if (record.with_pipe) {
        Send(CommandRequestText(kCommandNoOp), Options());
        record.end = LookAtEnd(server, arguments_.idle_wait_ms, win32.GetTickCount64());
      }
    }
    JudgeIdle(record, arguments_, report_);
  }

  const std::u16string folder_;
  const CheckerArguments& arguments_;
  CheckReport& report_;
  StartedServers servers_;
  std::wstring pipe_;
  // Every server started, and the last; only these may serve the pipe.
  std::set<uint32_t> own_servers_;
  DWORD started_id_ = 0;
  HANDLE server_ = nullptr;  // the server under check, once its pipe is there
};

}  // namespace

void RunServerChecks(const std::wstring& folder, const CheckerArguments& arguments, CheckReport& report) {
  // The temporary object is destroyed at the end of this statement, before the function returns to
  // its caller.
  ServerChecks(folder, arguments, report).Run();
}

/*
 * Judges a server's start, the wait for its pipe and a second server started beside it, from
 * finished records. JudgeStart comes first. If the server is not running, it also writes the line
 * for kRulePipeInTime, so JudgePipeInTime is to be called only for a server that was running.
 * JudgeWithoutServer then fills in the rules that need a pipe, and JudgeSecondServer needs the set
 * of processes that served clients.
 */
#include "checker/start_judge.h"

#include "checker/check_rules.h"
#include "checker/exchange.h"
#include "checker/report_numbers.h"

// A const at namespace scope is private to its source file unless declared extern before; the
// header's declarations give these two external linkage.
const char kNotChecked[] = "not checked, see above";
const char kSeeAbove[] = "see above";

namespace {

// The advice for each failure of JudgeSecondServer that points to two servers sharing one session.
constexpr char kFirstInstance[] =
    "create the pipe's first instance with FILE_FLAG_FIRST_PIPE_INSTANCE and end at once when that fails: "
    "another server serves the session already";

}  // namespace

void JudgeStart(const StartRecord& record, CheckReport& report) {
  const ServerStart& start = record.start;
  // The flags are fixed text here, not read from the record, so this line does not follow a change
  // made elsewhere.
  const std::string form = "application " + Utf8Text(start.application_path) + ", current directory " +
                           Utf8Text(start.current_directory) + ", flags 0x04000420, command line " +
                           Utf8Text(start.command_line);
  // Must come before the test of created: with no application path the start was not tried, so
  // created is false too and the report would blame CreateProcessW with error 0.
  if (start.application_path.empty()) {
    report.Fail(kRuleStart, "a client's folder", "the folder " + Utf8Text(record.folder) + " is not absolute",
                "name the server's folder with its drive or share");
  } else if (!record.created) {
    report.Fail(kRuleStart, "the server started (" + form + ")",
                "CreateProcessW failed with error " + Decimal(record.create_error),
                "put the server, named vqPipeServer.exe, beside the client, as a program that runs there");
  } else if (record.at_start.ended) {
    const EndAdvice end = AdviseOnEnd(record.at_start.exit_code, EndMoment::kAtStart);
    report.Fail(kRuleStart, "a running process", "it had already ended with " + end.seen, end.fix);
  } else {
    // Only a running process leaves here, so that the line for the pipe is left to
    // JudgePipeInTime.
    report.Pass(kRuleStart, form + "; running");
    return;
  }
  // Reached by all three failures above. It is a failure and not a pass, since nothing was seen of
  // the pipe.
  report.Fail(kRulePipeInTime, "a started server", kNotChecked, kSeeAbove);
}

void JudgePipeInTime(const StartRecord& record, CheckReport& report) {
  const PipeWait& wait = record.wait;
  const std::string pipe = Utf8Text(record.pipe);
  const std::string after = Decimal(static_cast<long long>(wait.elapsed_ms)) + " ms";
  // Appearing is not enough: the pipe must also be there for one of the client's calls. A pipe
  // that appears after the last of them fails in the next branch, with its own advice.
  if (wait.appeared && wait.within_schedule) {
    report.Pass(kRulePipeInTime, pipe + " after " + after + "; the client's call " +
                                     Decimal(wait.client_finds_it_ms) + " ms after a start finds it");
  } else if (wait.appeared) {
    report.Fail(kRulePipeInTime, pipe + " within about 8.2 s", "it appeared after " + after,
                "create the pipe first, and do slow initialisation afterwards");
  } else if (wait.process_ended) {
    // No pipe was ever seen, so the exit code is explained as an end at the start, not as one
    // while serving.
    const EndAdvice end = AdviseOnEnd(wait.exit_code, EndMoment::kAtStart);
    report.Fail(kRulePipeInTime, pipe, "no pipe after " + after + "; the server had ended with " + end.seen,
                end.fix);
  } else {
    // The process was not seen to end and yet made no pipe of this name, hence the advice about
    // the session.
    report.Fail(kRulePipeInTime, pipe, "no pipe after " + after, kReadSession);
  }
}

void JudgeWithoutServer(CheckReport& report) {
  // kRuleStart and kRulePipeInTime are not listed because JudgeStart and JudgePipeInTime report
  // them. A new rule that needs a pipe belongs in this list, or it gets no line when there is no
  // pipe.
  for (const char* rule :
       {kRuleOwnPipe, kRuleMessagePipe, kRuleEmptyRequest, kRuleFullRequest, kRuleReplyEncoding,
        kRuleSeveralClients, kRuleReplyBeforeDisconnect, kRuleSlowReader, kRuleHangUp, kRulePipeNeverMissing,
        kRuleSecondServer, kRulePipeOwner, kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd,
        kRuleExit}) {
    report.Fail(rule, "a server with a pipe to check", kNotChecked, kSeeAbove);
  }
}

void JudgeSecondServer(const SecondServerRecord& record, const std::set<uint32_t>& serving,
                       CheckReport& report) {
  // Comes first because the second is waited for only while the first runs; with the first gone,
  // record.second holds no finding.
  if (record.first.ended) {
    // -11 is what a first server that took the second's refusal for its
    // own would end with; any other end is the first's own.
    const EndAdvice end = AdviseOnEnd(record.first.exit_code, EndMoment::kWhileServing);
    // Exit codes are unsigned, so the cast is needed for the comparison: 4294967285 is -11.
    report.Fail(kRuleSecondServer, "the first server still running",
                "the first ended with " + end.seen + " once a second had started",
                static_cast<int32_t>(record.first.exit_code) == -11 ? kFirstInstance : end.fix);
    return;
  }
  if (!record.created) {
    report.Fail(kRuleSecondServer, "a second start, as a client that finds no pipe makes it",
                "CreateProcessW failed with error " + Decimal(record.create_error),
                "let vqPipeServer.exe be started again while it runs");
    return;
  }
  const ProcessEnd& second = record.second;
  // after_ms has two readings: the time by which the second had ended, or how long it was watched
  // while still running.
  const std::string spent = Decimal(static_cast<long long>(second.after_ms));
  const std::string fate = second.ended ? "the second ended by itself with " + Signed(second.exit_code) +
                                              " within " + spent + " ms of its start"
                                        : "the second was still running " + spent + " ms after its start";
  // Tested before the second's end, since a second server that took clients fails even if it ended
  // by itself afterwards; fate tells which it was.
  if (serving.count(record.process_id) > 0) {
    report.Fail(
        kRuleSecondServer, "clients served by the first server only",
        "the second (process " + Decimal(record.process_id) + ") served clients while the first ran; " + fate,
        kFirstInstance);
  } else if (!second.ended) {
    report.Fail(kRuleSecondServer, "the second server to end by itself", fate + " and was ended",
                kFirstInstance);
  } else {
    // Any exit code passes here; fate quotes it, for example "ended by itself with -11 within 120
    // ms of its start".
    report.Pass(kRuleSecondServer, fate + ", and served no client");
  }
}

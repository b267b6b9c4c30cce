#pragma once

#include "protocol/call_schedule.h"
#include "protocol/request.h"

// The rules that vqServerCheck checks, in the order of its report; each
// report line begins with one of them.

inline constexpr char kRuleGuiProgram[] = "the server's executable is a program of the Windows GUI subsystem";
inline constexpr char kRuleStart[] =
    "the server starts from its folder as the client starts it and is still running right after";
inline constexpr char kRulePipeInTime[] =
    "its pipe appears within the client's 20 calls after a start (8176 ms of pauses)";
// The texts above and below restate the client's schedule and message size.
static_assert(kCallSchedule.calls_after_start == 20 && kCallSchedule.TotalPausesMs() == 8176,
              "kRulePipeInTime names the client's calls after a start and their pauses");
static_assert(kMessageBytes == 67062, "kRuleEmptyRequest names the message size");
inline constexpr char kRuleOwnPipe[] = "the pipe is served by the server that was started";
inline constexpr char kRuleMessagePipe[] = "the pipe is of message type";
inline constexpr char kRuleEmptyRequest[] =
    "a whole 67062-byte request without options gets a reply that begins with a decimal number";
inline constexpr char kRuleFullRequest[] =
    "a request with every forwarded option gets a reply that begins with a decimal number";
inline constexpr char kRuleReplyEncoding[] =
    "replies are UTF-16LE text, read as the client reads them: /COMMAND:GET_PROCESS_ID gives the server's "
    "process id or an error code";
inline constexpr char kRuleSeveralClients[] =
    "several clients, one after another and at once, are each served";
inline constexpr char kRuleReplyBeforeDisconnect[] =
    "the reply is delivered before the instance is disconnected";
inline constexpr char kRuleSlowReader[] =
    "a client that reads its reply late does not keep the server from serving the next client";
inline constexpr char kRuleHangUp[] =
    "a client that connects and hangs up without a request does not keep the server from serving the next "
    "client";
inline constexpr char kRulePipeNeverMissing[] = "the pipe is never missing while the server runs";
inline constexpr char kRuleSecondServer[] =
    "a second server of the session ends by itself and never serves beside the first";
inline constexpr char kRulePipeOwner[] = "the pipe's owner is the account that started the server";
inline constexpr char kRuleExitReply[] = "/COMMAND:EXIT gets a reply, whether the server then ends or not";
inline constexpr char kRuleClientBeforeExit[] =
    "a client that connected before /COMMAND:EXIT and sends its request after the reply is served";
inline constexpr char kRuleClientDuringEnd[] =
    "a client that arrives while the server ends after /COMMAND:EXIT is served or finds no pipe";
inline constexpr char kRuleExit[] = "after /COMMAND:EXIT the server ends (its own choice)";
inline constexpr char kRuleIdle[] = "without clients the server ends by itself (its own choice)";

inline constexpr const char* kAllRules[] = {
    kRuleGuiProgram,
    kRuleStart,
    kRulePipeInTime,
    kRuleOwnPipe,
    kRuleMessagePipe,
    kRuleEmptyRequest,
    kRuleFullRequest,
    kRuleReplyEncoding,
    kRuleSeveralClients,
    kRuleReplyBeforeDisconnect,
    kRuleSlowReader,
    kRuleHangUp,
    kRulePipeNeverMissing,
    kRuleSecondServer,
    kRulePipeOwner,
    kRuleExitReply,
    kRuleClientBeforeExit,
    kRuleClientDuringEnd,
    kRuleExit,
    kRuleIdle,
};

#pragma once

// What the stress and fault servers record beside their own executable, and
// what they answer: the contract between them and the tests that read it.

// Stress server. Appends from several processes at the same moment can
// overwrite one another under Wine, so each server writes files of its own,
// named with its process id: a start file holding "<session>" CR LF, and one
// line per answered request, "<session> <pid> <begin> <end>" CR LF, in
// QueryPerformanceCounter ticks (one clock for all processes): the request's
// arrival and the moment just before its reply is written.
inline constexpr wchar_t kStressStartFilePrefix[] = L"stress_start_";
inline constexpr wchar_t kStressTransactionsFilePrefix[] = L"stress_transactions_";
inline constexpr wchar_t kStressRecordSuffix[] = L".txt";
// How long each request is held, so that transactions that are not kept
// apart do overlap at the server.
inline constexpr unsigned kStressHoldMs = 20;

// Fault server: the request's /COMMAND: value chooses what it does.
inline constexpr wchar_t kFaultStartsFile[] = L"fault_starts.txt";      // "<pid>" CR LF per start
inline constexpr wchar_t kFaultRequestsFile[] = L"fault_requests.txt";  // "<pid>" CR LF per request read
inline constexpr wchar_t kFaultCommandHold[] = L"HOLD";                 // no reply until killed
inline constexpr wchar_t kFaultCommandLongReply[] = L"LONG_REPLY";      // more than 67062 bytes
inline constexpr wchar_t kFaultCommandNoDigits[] = L"NO_DIGITS";        // a text that is no number
inline constexpr wchar_t kFaultCommandHangUp[] = L"HANG_UP";            // closes without a reply
inline constexpr wchar_t kFaultCommandNegative[] = L"NEGATIVE";         // kFaultNegativeReply
// Every other command is answered with kFaultServedReply.
inline constexpr int kFaultServedReply = 42;
inline constexpr int kFaultNegativeReply = -13;
// The long reply: UTF-16 digits, two units more than the client's room.
inline constexpr unsigned kFaultLongReplyUnits = 33533;
// A fault server ends by itself this long after its start, whatever it is doing.
inline constexpr unsigned kFaultServerLifetimeMs = 40000;

#include "reference/run/exit_code_meaning.h"

#include <cstdint>
#include <cstdio>

#include "errors/pipe_error.h"

namespace {

struct KnownStatus {
  uint32_t code;
  const char* name;
};

// The exception and status codes with which a Windows process most often
// ends when it crashes or is stopped by the system.
constexpr KnownStatus kKnownStatuses[] = {
    {0x80000003, "STATUS_BREAKPOINT: a breakpoint without a debugger"},
    {0xC0000005, "STATUS_ACCESS_VIOLATION: an invalid memory access"},
    {0xC0000017, "STATUS_NO_MEMORY: out of memory"},
    {0xC000001D, "STATUS_ILLEGAL_INSTRUCTION"},
    {0xC0000094, "STATUS_INTEGER_DIVIDE_BY_ZERO"},
    {0xC00000FD, "STATUS_STACK_OVERFLOW"},
    {0xC0000135, "STATUS_DLL_NOT_FOUND: a DLL that the program needs is missing"},
    {0xC0000139, "STATUS_ENTRYPOINT_NOT_FOUND: a DLL lacks a function that the program needs"},
    {0xC0000142, "STATUS_DLL_INIT_FAILED: a DLL failed to initialise"},
    {0xC000013A, "STATUS_CONTROL_C_EXIT: ended by Ctrl+C or Ctrl+Break"},
    {0xC0000374, "STATUS_HEAP_CORRUPTION"},
    {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN: the program ended itself on a detected fault"},
    {0xC0000417, "STATUS_INVALID_CRT_PARAMETER"},
    {0xE06D7363, "an uncaught Visual C++ exception"},
};

// Status codes of the warning (0x8...) and error (0xC...) kinds, and the
// error codes that programs define for exceptions of their own (0xE..., the
// customer bit set: 0xE06D7363 is Visual C++'s): what a process ends with
// when an exception ends it. They lie far below the table's lowest code,
// -10000.
bool IsExceptionCode(uint32_t code) {
  const uint32_t kind = code & 0xF0000000u;
  return kind == 0x80000000u || kind == 0xC0000000u || kind == 0xE0000000u;
}

std::string Hex(uint32_t code) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(code));
  return text;
}

std::string ExceptionMeaning(uint32_t code) {
  std::string text = "an exception code (" + Hex(code);
  bool named = false;
  for (const KnownStatus& known : kKnownStatuses) {
    if (known.code == code) {
      text += std::string(", ") + known.name;
      named = true;
    }
  }
  if (!named && (code & 0xF0000000u) == 0xE0000000u) text += ", one that a program or library defines itself";
  return text + "): the process crashed or was ended by the system; not an error of the table";
}

// The rendering of the code in the error table, without its leading line feed.
std::string Rendering(int32_t code) {
  std::string text;
  std::u16string shared_text;
  for (const char16_t* unit = vqPipeError::message(code, shared_text); *unit != u'\0'; ++unit) {
    if (*unit == u'\n' && text.empty()) continue;
    text.push_back(*unit < 0x80 ? static_cast<char>(*unit) : '?');
  }
  return text;
}

bool HasRow(int32_t code) {
  for (const ErrorRow& row : ErrorTableRows()) {
    if (row.code == code) return true;
  }
  return false;
}

bool IsClientFailure(int32_t code) {
  for (const int32_t failure : kClientFailureCodes) {
    if (failure == code) return true;
  }
  return false;
}

// The client reads the server's reply as a number clamped to the signed
// 32-bit range, so the two ends of the range are also what larger replies
// become.
constexpr int32_t kLowestCode = INT32_MIN;
constexpr int32_t kHighestCode = INT32_MAX;

std::string ClientMeaning(uint32_t exit_code) {
  const auto code = static_cast<int32_t>(exit_code);
  if (code == kHighestCode) {
    return "A reply of the server, no error: 2147483647 or more (the client clamps a larger reply to"
           " 2147483647).";
  }
  if (code > 0) return "A reply of the server, no error (0 and above), such as a process id.";
  if (code == 0) return Rendering(code) + " A reply of the server.";
  if (IsClientFailure(code)) {
    return Rendering(code) + " The client's own failure, or the same code replied by the server" +
           " (the client's log line says which).";
  }
  if (HasRow(code)) return Rendering(code) + " An error that the server replied.";
  if (code == kLowestCode) {
    return Rendering(code) +
           " A reply of the server of -2147483648 or below, which the client clamps to this, the lowest"
           " 32-bit number (its log line then reads \"server reply -2147483648\"). Not a crash: as a"
           " status, 0x80000000 is no exception code of Windows.";
  }
  if (IsExceptionCode(exit_code)) {
    // A server may reply any negative number, these too; only a reply is logged.
    return ExceptionMeaning(exit_code) + ". Or, less likely, a reply of the server of " +
           std::to_string(code) + ": the client's log line then reads \"server reply " +
           std::to_string(code) + "\"; a crash logs nothing";
  }
  return Rendering(code) + " A negative reply of the server without a row in the table.";
}

std::string TerminatorMeaning(uint32_t exit_code) {
  if (exit_code == 0xFFFFFFFFu) {
    return "-1: vqKillPID's normal exit code, whatever happened (the watched process ended,"
           " was terminated or could not be opened)";
  }
  if (IsExceptionCode(exit_code)) return ExceptionMeaning(exit_code);
  return "not an exit code of vqKillPID (it always ends with -1): something else ended it with this code";
}

}  // namespace

std::string ExitCodeMeaning(uint32_t exit_code, ExitCodeOf program) {
  return program == ExitCodeOf::kTerminator ? TerminatorMeaning(exit_code) : ClientMeaning(exit_code);
}

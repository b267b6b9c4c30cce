#include "checker/end_advice.h"

#include <cstddef>

namespace {

constexpr char kDebug[] =
    "run the server under a debugger with the command line above, and fix the fault where it stops; every "
    "client of the session meanwhile ends with -1 or starts a server that crashes again";

struct Cause {
  uint32_t code;
  const char* what;
  const char* fix;  // null: the crash advice
};

// The loader's statuses for a program that could not run at all, and the
// exceptions that end a crashed one.
constexpr Cause kCauses[] = {
    {0xC0000135, "a DLL that it needs was not found",
     "link the server statically (-static with MinGW, /MT with Visual C++), or put every DLL of its run-time "
     "beside it in the client's folder"},
    {0xC0000139, "an entry point in a DLL it uses was not found",
     "link the server statically, or ship it with the DLLs it was built against beside it"},
    {0xC0000142, "a DLL that it uses failed to initialise",
     "link the server statically, or ship it with the DLLs it was built against beside it"},
    {0xC000007B, "the executable or one of its DLLs is for another processor or damaged",
     "build the server and every DLL beside it for the same processor, and link it statically"},
    {0xC0000005, "access violation", nullptr},
    {0xC00000FD, "stack overflow", nullptr},
    {0xC0000409, "stack buffer overrun or a fast fail", nullptr},
    {0xC0000374, "heap corruption", nullptr},
    {0xC000001D, "illegal instruction", nullptr},
    {0xC0000094, "integer division by zero", nullptr},
    {0xC0000096, "privileged instruction", nullptr},
    {0x80000003, "breakpoint", nullptr},
    {0xE06D7363, "a C++ exception that nothing caught", nullptr},
};

}  // namespace

const char kReadSession[] =
    "read the value of /SESSION_ID: from GetCommandLineW() up to its closing quote (the client forwards more "
    "tokens behind it, without a program name before it) and create \\\\.\\pipe\\ and that value at once; do "
    "slow "
    "initialisation afterwards";

std::string Hexadecimal(uint32_t code) {
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) text.push_back("0123456789ABCDEF"[(code >> shift) & 0xF]);
  return text;
}

EndAdvice AdviseOnEnd(uint32_t exit_code, EndMoment moment) {
  for (const Cause& cause : kCauses) {
    if (cause.code != exit_code) continue;
    if (cause.fix != nullptr)
      return {"status " + Hexadecimal(exit_code) + " (" + cause.what + ")", cause.fix};
    return {"a crash: exception " + Hexadecimal(exit_code) + " (" + cause.what + ")", kDebug};
  }
  // Any other status of an error (0xC...) is a crash too; the contract's
  // own codes are small negative numbers (0xFFFF...).
  if ((exit_code & 0xF0000000u) == 0xC0000000u) {
    return {"a crash: exception " + Hexadecimal(exit_code), kDebug};
  }
  const int32_t code = static_cast<int32_t>(exit_code);
  const std::string seen = "the exit code " + std::to_string(code);
  // Before its pipe appeared, and with no other server of the session:
  // the server did not find its session, or made a pipe of another name.
  if (moment == EndMoment::kAtStart && (code == -7 || code == -11)) {
    return {seen + (code == -7 ? " (\"Pipe name empty\")" : " (its pipe could not be created)"),
            kReadSession};
  }
  if (moment == EndMoment::kAtStart) {
    return {seen,
            "keep running after the start: read the command line as the client writes it and create the pipe "
            "at once; do slow initialisation afterwards"};
  }
  return {
      seen + ", by itself while clients still came",
      "end only after /COMMAND:EXIT or after a time without clients long enough that the next client of a "
      "job still finds the pipe (an idle time of 0 ends the server between two clients)"};
}

#pragma once

#include <cstdint>
#include <string>

// What a server's end tells and what to change for it, by its cause: the
// loader's status when the process never ran, the exception that ended a
// crashed one, the contract's own codes, and any other exit code. Windows
// gives all of them as the process's exit code.

// A look at a server process: whether it had ended, with which code, and
// how long after the moment the look is measured from.
struct ProcessEnd {
  bool ended = false;
  uint32_t exit_code = 0;
  uint64_t after_ms = 0;
};

struct EndAdvice {
  // "the exit code -11", "status 0xC0000135 (a DLL that it needs was not
  // found)", "a crash: exception 0xC0000005 (access violation)"
  std::string seen;
  std::string fix;
};

enum class EndMoment {
  kAtStart,       // before its pipe appeared
  kWhileServing,  // while clients came, without being asked to end
};

// The advice for a server that ended with exit_code at moment.
EndAdvice AdviseOnEnd(uint32_t exit_code, EndMoment moment);

// The fix for a server that made no pipe of its session's name.
extern const char kReadSession[];

// 0xC0000135, as the report writes a status.
std::string Hexadecimal(uint32_t code);

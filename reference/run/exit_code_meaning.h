#pragma once

#include <cstdint>
#include <string>

// Which program's exit code is being read: the two differ in what is normal.
enum class ExitCodeOf { kClient, kTerminator };

// One line that says what an exit code means for the program: a server's
// reply (the client clamps it to the signed 32-bit range, so -2147483648 and
// 2147483647 also stand for replies beyond it), an error of the table (the
// client's own failure or the server's), vqKillPID's normal -1, or an
// exception code (a crash, not an error of the table; for the client also,
// less likely, a reply of that number). Plain ASCII; never empty.
std::string ExitCodeMeaning(uint32_t exit_code, ExitCodeOf program);

// A process for vqKillPID to watch: it sleeps for the milliseconds given as its
// one argument (20000 without one) and then ends with exit code 7, so a parent
// can tell an end of its own from a termination. The default is long enough for
// any test and short enough that a failed test leaves nothing behind for long.
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  const unsigned long milliseconds = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 20000;
  Sleep(milliseconds);
  return 7;
}

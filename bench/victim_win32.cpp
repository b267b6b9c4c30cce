// A process for vqKillPID to watch in the benchmark: it ends by itself, with
// exit code 0, after the milliseconds given as its one argument (500 without one).
#include <windows.h>

#include <cwchar>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR arguments, int) {
  const unsigned long milliseconds =
      arguments != nullptr && *arguments != L'\0' ? std::wcstoul(arguments, nullptr, 10) : 500;
  Sleep(milliseconds);
  return 0;
}

#pragma once

// The world that the Win32 layer's tests put in place of Windows: every entry
// of the call table swapped for a fake that writes one line, with all its
// arguments, into a trace. A test scripts what each fake answers and compares
// the whole trace with the calls that Windows must receive, built from
// Windows' own constants by the same rendering.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "client/win32/client_calls_win32.h"
#include "platform/win32/win32_calls.h"
#include "terminator/win32/terminator_calls_win32.h"

// Handles and modules that the fakes give out; never real ones. Each renders
// by its name in the trace.
inline const HANDLE kFakePipe = reinterpret_cast<HANDLE>(0x7100);
inline const HANDLE kFakeProcess = reinterpret_cast<HANDLE>(0x7104);
inline const HANDLE kFakeThread = reinterpret_cast<HANDLE>(0x7108);
inline const HANDLE kFakeMutex = reinterpret_cast<HANDLE>(0x710C);
inline const HMODULE kFakeInstance = reinterpret_cast<HMODULE>(0x7200000);
inline const HMODULE kFakeLibrary = reinterpret_cast<HMODULE>(0x7300000);
// What the owner queries are given: tokens, the process's own pseudo-handle
// and accounts' SIDs, laid out as SIDs are (the layer reads the text of one
// it cannot name).
inline const HANDLE kFakeOwnToken = reinterpret_cast<HANDLE>(0x7110);
inline const HANDLE kFakeServerToken = reinterpret_cast<HANDLE>(0x7114);
inline const HANDLE kFakeCurrentProcess = reinterpret_cast<HANDLE>(0x7118);
struct FakeSid {
  BYTE revision;
  BYTE sub_authority_count;
  BYTE authority[6];
  DWORD sub_authority[5];
};
inline FakeSid own_user_sid{1, 5, {0, 0, 0, 0, 0, 5}, {21, 1, 2, 3, 1000}};
inline FakeSid other_user_sid{1, 5, {0, 0, 0, 0, 0, 5}, {21, 1, 2, 3, 1004}};
inline FakeSid local_system_sid{1, 1, {0, 0, 0, 0, 0, 5}, {18, 0, 0, 0, 0}};
inline FakeSid administrators_sid{1, 2, {0, 0, 0, 0, 0, 5}, {32, 544, 0, 0, 0}};
inline void* const kOwnUserSid = &own_user_sid;
inline void* const kOtherUserSid = &other_user_sid;
inline void* const kLocalSystemSid = &local_system_sid;
inline void* const kAdministratorsSid = &administrators_sid;

// An argument rendered as it is written, without quotes ("&exit_code").
struct Label {
  const char* text;
};

// Gives address a name in the trace for the rest of the test.
void NameAddress(const void* address, const char* name);

// One argument as the trace shows it: numbers of any type in hex, texts
// quoted, addresses by their name ("null", a handle's name, or "pointer").
std::string Render(const wchar_t* text);
std::string Render(const char* text);
std::string Render(const void* address);
std::string Render(Label label);
std::string Render(std::nullptr_t);
std::string RenderNumber(uint32_t number);
template <typename Number, typename = std::enable_if_t<std::is_integral_v<Number>>>
std::string Render(Number number) {
  return RenderNumber(static_cast<uint32_t>(number));
}

// "Function(argument, argument, ...)".
template <typename... Arguments>
std::string CallLine(const char* function, const Arguments&... arguments) {
  std::string line = std::string(function) + "(";
  [[maybe_unused]] const char* separator = "";  // unused without arguments
  ((line += separator, line += Render(arguments), separator = ", "), ...);
  return line + ")";
}

using Lines = std::vector<std::string>;

// The calls made so far in this test, one line each, in order.
Lines& CallTrace();

template <typename... Arguments>
void Record(const char* function, const Arguments&... arguments) {
  CallTrace().push_back(CallLine(function, arguments...));
}

// Fails the call the way Windows does: the code for GetLastError.
template <typename Result>
Result FailWith(DWORD error, Result result) {
  ::SetLastError(error);
  return result;
}

// GetModuleFileNameW as Windows answers for a module of that file name (an
// empty name: the call fails with ERROR_MOD_NOT_FOUND). A buffer too short
// for the name gets it cut: since Windows Vista to size - 1 units and
// terminated, with the size as result and ERROR_INSUFFICIENT_BUFFER; on
// Windows XP (and under Wine) to size units without the terminating zero.
enum class ShortBuffer { kCutAndTerminated, kFilledUnterminated };
void InstallModuleFileName(std::wstring file_name, ShortBuffer short_buffer = ShortBuffer::kCutAndTerminated);

// FormatMessageW answers every code with a buffer of its own that holds
// message; with a null message it fails with ERROR_MR_MID_NOT_FOUND and gives
// no buffer. LocalFree records whether it was given that buffer.
void InstallSystemMessage(const wchar_t* message);

// GetCommandLineW answers with this text until the test ends.
void InstallCommandLine(const wchar_t* command_line);

// Each test starts with every entry of the shared table and of the client's
// and vqKillPID's own replaced: a call that the
// test did not script fails it. Two entries keep working as Windows' own:
// the thread's error code (the fakes set it with ::SetLastError, the layer
// reads it through the table) and CloseHandle, which is recorded and, as a
// real close may, overwrites the error code. The real table comes back at
// the end of the test.
class FakeWin32Test : public ::testing::Test {
 protected:
  FakeWin32Test();
  ~FakeWin32Test() override;
  FakeWin32Test(const FakeWin32Test&) = delete;
  FakeWin32Test& operator=(const FakeWin32Test&) = delete;

 private:
  Win32Calls real_;
  ClientCalls real_client_;
  TerminatorCalls real_terminator_;
};

// The error code that the fake CloseHandle leaves: a layer that reads the
// failed call's code after closing reports this one instead.
inline constexpr DWORD kErrorLeftByClose = ERROR_GEN_FAILURE;

// The rows about what a 32-bit program sees of a 64-bit Windows under WoW64:
// the paths that it builds from the system folder, the registry view and
// the folder for programs. On a 32-bit Windows (no WoW64) each holds with
// nothing to see, and says so.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "fact_row_win32.h"
#include "platform/win32/unique_handle.h"

namespace {

// Each test states a fact, returns at once if ReportedOutsideWow64 has already reported it, and
// otherwise gathers texts through the helpers, compares them and reports once with ReportFact. The
// helpers do not fail a test themselves: a query that fails comes back as text, "none (...)",
// "unset" or an empty folder. That text goes into the seen line, so the comparisons must reject it
// explicitly, or two equal failures would count as a match.
constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr char kNotUnderWow64[] = "not under WoW64 (a 32-bit system): nothing is redirected";

// A failed query gives the same false as a process that is not under WoW64.
bool UnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// On a system without WoW64 the fact holds with nothing to see: reports it
// so and says true.
bool ReportedOutsideWow64(const Fact& fact) {
  if (UnderWow64()) return false;
  ReportFact(fact, Observation{true, kNotUnderWow64});
  return true;
}

// On success these functions return the length without the terminating zero; for a buffer too
// small, the size needed with it. A result above MAX_PATH (260) therefore means that nothing
// usable was written: a folder of 300 units returns 301 and gives an empty string.
std::wstring SystemFolder(UINT(WINAPI* get)(LPWSTR, UINT)) {
  wchar_t folder[MAX_PATH + 1] = {};
  const UINT length = get(folder, MAX_PATH);
  return length > 0 && length <= MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// The file's volume and index ("serial:high:low"), or "none (error N)".
std::string FileIdentity(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  BY_HANDLE_FILE_INFORMATION information{};
  // The query is skipped when the open failed, so GetLastError still belongs to the call that
  // failed.
  if (!file || !GetFileInformationByHandle(file.Get(), &information))
    return "none (" + ErrorText(GetLastError()) + ")";
  // Two paths to one file give the same text, however they are spelled. An index is unique only
  // within its volume, hence the serial number.
  return std::to_string(information.dwVolumeSerialNumber) + ":" + std::to_string(information.nFileIndexHigh) +
         ":" + std::to_string(information.nFileIndexLow);
}

// ProgramFilesDir of the CurrentVersion key in the view that view asks for
// (0: the process's own), or "none (error N)".
std::string ProgramFilesDir(REGSAM view) {
  HKEY key = nullptr;
  // Registry functions return their error code instead of setting the thread's, so ErrorText gets
  // status.
  LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_QUERY_VALUE | view, &key);
  if (status != ERROR_SUCCESS) return "none (" + ErrorText(static_cast<DWORD>(status)) + ")";
  wchar_t value[MAX_PATH + 1] = {};
  // In bytes, with one unit held back: a registry string may be stored without its terminating
  // zero, and the zeroed last unit then ends it. Of 261 units (522 bytes) 520 bytes are offered.
  DWORD size = sizeof(value) - sizeof(wchar_t);
  DWORD type = 0;
  status = RegQueryValueExW(key, L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  // Closed before status is looked at, so that both outcomes release the key.
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return "none (" + ErrorText(static_cast<DWORD>(status)) + ")";
  return Narrow(value);
}

std::string Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH + 1] = {};
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  // An empty variable also has length 0 and reads as "unset".
  return length > 0 && length <= MAX_PATH ? Narrow(std::wstring(value, length)) : "unset";
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The sizes are compared first because the unsigned subtraction would wrap: "unset" has 5
  // characters, " (x86)" has 6.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(WindowsFacts, Wow64RedirectsTheSystemFolderOfA32BitProcess) {
  const Fact fact{
      "under WoW64, a path that a 32-bit process builds from GetSystemDirectoryW (System32) opens the file "
      "of the same name in GetSystemWow64DirectoryW (SysWOW64), and Sysnative the 64-bit one (why a 32-bit "
      "vqLogger.dll or server found through the system folder is the 32-bit one)",
      true};
  if (ReportedOutsideWow64(fact)) return;
  Observation observation;
  const std::wstring system = SystemFolder(GetSystemDirectoryW);
  const std::wstring wow64 = SystemFolder(GetSystemWow64DirectoryW);
  const std::wstring windows = SystemFolder(GetSystemWindowsDirectoryW);
  const std::string through_system = FileIdentity(system + L"\\kernel32.dll");
  const std::string through_wow64 = FileIdentity(wow64 + L"\\kernel32.dll");
  // Sysnative is an alias that WoW64 resolves for 32-bit processes, not a folder on the disk.
  const std::string through_sysnative = FileIdentity(windows + L"\\Sysnative\\kernel32.dll");
  // Without the "none" checks, two opens that fail with the same error would look like one file.
  // rfind with position 0 matches only at the start.
  observation.holds = through_system == through_wow64 && through_system.rfind("none", 0) != 0 &&
                      through_sysnative != through_system && through_sysnative.rfind("none", 0) != 0;
  observation.seen = "GetSystemDirectoryW gave " + Narrow(system) + ", GetSystemWow64DirectoryW " +
                     Narrow(wow64) + "; kernel32.dll through them: " + through_system + " and " +
                     through_wow64 + ", through Sysnative: " + through_sysnative;
  ReportFact(fact, observation);
}

TEST(WindowsFacts, Wow64GivesA32BitProcessThe32BitRegistryView) {
  const Fact fact{
      "under WoW64, a 32-bit process that opens HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion sees the "
      "32-bit view (the same as with KEY_WOW64_32KEY), whose ProgramFilesDir is the (x86) folder, and "
      "KEY_WOW64_64KEY shows the 64-bit one",
      true};
  if (ReportedOutsideWow64(fact)) return;
  Observation observation;
  const std::string own = ProgramFilesDir(0);
  const std::string view32 = ProgramFilesDir(KEY_WOW64_32KEY);
  const std::string view64 = ProgramFilesDir(KEY_WOW64_64KEY);
  // The suffix also rules out a failed read of own, and through the equality one of view32; view64
  // needs its own check, since "none (...)" differs from own too.
  observation.holds =
      own == view32 && EndsWith(own, " (x86)") && view64 != own && view64.rfind("none", 0) != 0;
  observation.seen = "ProgramFilesDir: " + own + " in the process's view, " + view32 +
                     " with KEY_WOW64_32KEY, " + view64 + " with KEY_WOW64_64KEY";
  ReportFact(fact, observation);
}

TEST(WindowsFacts, Wow64ProgramFilesOfA32BitProcessIsTheX86Folder) {
  const Fact fact{
      "under WoW64, a 32-bit process's ProgramFiles variable names the (x86) folder and ProgramW6432 the "
      "64-bit one (where an installer puts the 32-bit client, and a 64-bit server beside it)",
      true};
  if (ReportedOutsideWow64(fact)) return;
  Observation observation;
  const std::string program_files = Variable(L"ProgramFiles");
  const std::string program_w6432 = Variable(L"ProgramW6432");
  observation.holds =
      EndsWith(program_files, " (x86)") && program_w6432 != "unset" && program_w6432 != program_files;
  observation.seen = "ProgramFiles=" + program_files + ", ProgramW6432=" + program_w6432;
  ReportFact(fact, observation);
}

}  // namespace

// The rows about starting processes, their names and command lines, and
// loading libraries.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "client/win32/library_loading_win32.h"
#include "fact_row_win32.h"
#include "fake_records.h"
#include "platform/win32/unique_handle.h"
#include "support/module_path.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/processes_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

// This name and the next are appended to BuildDirectory() with nothing in between, so that path
// has to end in a backslash.
constexpr wchar_t kProbe[] = L"vq_facts_console_probe.exe";
constexpr wchar_t kStarter[] = L"vq_facts_gui_starter.exe";
// Upper limit for each wait in these rows, so that a hanging program cannot stop the whole run.
constexpr DWORD kBoundMs = 15000;
// The console probe's answers.
constexpr DWORD kConsoleWindow = 10;
constexpr DWORD kConsoleWithoutWindow = 11;
// The longest command line that CreateProcessW takes: 32767 units with its
// terminating zero.
constexpr std::size_t kLongestCommandLine = 32766;

TEST(WindowsFacts, ConsoleProgramStartedAsTheServerGetsAConsoleWindow) {
  const Fact fact{
      "a console-subsystem program started with the client's creation flags (0x04000420) from a "
      "process without a console gets a console window of its own (why the server must be a GUI "
      "program)",
      false};
  // The GUI starter has no console; it starts the probe as the client starts the server.
  const std::wstring probe = BuildDirectory() + kProbe;
  // The probe's path is quoted so that a space in it does not split the argument. The code read
  // below is the starter's own exit code, so the starter has to end with the probe's answer for
  // the comparison to mean anything.
  StartedProcess starter =
      StartProgram(BuildDirectory() + kStarter, L"\"" + probe + L"\" console", BuildDirectory());
  ASSERT_TRUE(starter) << ErrorText(GetLastError());
  const DWORD answer = WaitForExit(starter, kBoundMs);
  Observation observation;
  observation.holds = answer == kConsoleWindow;
  observation.seen = answer == kConsoleWindow ? "it got a console window"
                     : answer == kConsoleWithoutWindow
                         ? "it got a console without a window"
                         : "it ended with " + std::to_string(answer) + " (12: no console at all)";
  ReportFact(fact, observation);
}

// "\\?\Volume{...}\" and the rest of path, or empty when the system names no
// volume for it (error set).
std::wstring VolumeGuidPath(const std::wstring& path, DWORD& error) {
  wchar_t mount_point[MAX_PATH + 1] = {};
  wchar_t volume[MAX_PATH + 1] = {};
  // The first call finds the mount point that holds path, the second the volume mounted there. The
  // second wants its argument to end in a backslash, which the first supplies. On success error
  // stays as the caller set it.
  if (!GetVolumePathNameW(path.c_str(), mount_point, MAX_PATH) ||
      !GetVolumeNameForVolumeMountPointW(mount_point, volume, MAX_PATH)) {
    error = GetLastError();
    return std::wstring();
  }
  return std::wstring(volume) + path.substr(wcslen(mount_point));
}

// Why a folder has no volume of its own to name: "on a network share",
// "on the SUBST drive S: (\??\C:\...)"; empty for a folder of a local disk.
std::wstring WhereTheFolderLies(const std::wstring& folder) {
  if (folder.rfind(L"\\\\", 0) == 0) return L"on a network share";
  if (folder.size() < 3 || folder[1] != L':') return std::wstring();
  const std::wstring root = folder.substr(0, 3);
  if (GetDriveTypeW(root.c_str()) == DRIVE_REMOTE) return L"on the network drive " + folder.substr(0, 2);
  wchar_t target[MAX_PATH + 1] = {};
  const std::wstring drive = folder.substr(0, 2);
  // A SUBST drive's device is a path of the form "\??\C:\folder".
  if (QueryDosDeviceW(drive.c_str(), target, MAX_PATH) != 0 &&
      std::wstring(target).rfind(L"\\??\\", 0) == 0) {
    return L"on the SUBST drive " + drive + L" (" + target + L")";
  }
  return std::wstring();
}

// What the probe started by program in directory wrote: its module file
// name and its current directory; nothing when it could not be started
// (error set).
struct ProbeNames {
  bool started = false;
  DWORD error = 0;
  std::wstring module_name;
  std::wstring directory;
};

// Runs the probe to its end and splits the file it wrote at the first line break. The program has
// to be the probe, since it is told by its arguments where to write.
ProbeNames StartProbeForNames(const TempFolder& folder, const std::wstring& program,
                              const std::wstring& directory) {
  ProbeNames names;
  // The row may call this twice with the same folder; without the deletion, a second start that
  // failed would read the names left by the first.
  DeleteFileW(folder.File(L"names.txt").c_str());
  StartedProcess probe = StartProgram(program, L"names \"" + folder.File(L"names.txt") + L"\"", directory);
  names.started = static_cast<bool>(probe);
  // Read straight after the start, before the wait and the file access below can change the
  // thread's last error.
  names.error = probe ? 0 : GetLastError();
  WaitForExit(probe, kBoundMs);
  const std::wstring text = ReadWideText(folder.File(L"names.txt"));
  const std::size_t line_end = text.find(L'\n');
  // Without a line break line_end is npos, so the whole text becomes the module name and the
  // directory stays empty. "A\nB" gives A and B.
  names.module_name = text.substr(0, line_end);
  if (line_end != std::wstring::npos) names.directory = text.substr(line_end + 1);
  return names;
}

std::string Quoted(const std::wstring& text) { return "\"" + Narrow(text) + "\""; }

TEST(WindowsFacts, ClientStartedFromAVolumeGuidPathStartsTheServerBesideItself) {
  const Fact fact{
      "a program started by a \\\\?\\Volume{...}\\ path gets a module file name from which the client's "
      "folder rule finds its folder: the client started so starts vqPipeServer.exe from beside itself",
      false};
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(L"vqPipeClient.exe", L"vqPipeClient.exe"));
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_server_recording.exe", L"vqPipeServer.exe"));
  ASSERT_TRUE(folder.CopyFromBuild(kProbe, kProbe));
  Observation observation;
  DWORD error = 0;
  const std::wstring volume_folder = VolumeGuidPath(folder.Path(), error);
  if (volume_folder.empty()) {
    // Only a local disk's folder has such a name: not a network share (a
    // TEMP redirected to one), not a SUBST drive, which is a folder of
    // another volume under a drive letter of its own.
    const std::wstring place = WhereTheFolderLies(folder.Path());
    if (!place.empty()) {
      GTEST_SKIP() << "TMP (" << Narrow(folder.Path()) << ") is " << Narrow(place)
                   << ", which has no \\\\?\\Volume{...}\\ name (" << ErrorText(error)
                   << "): run vqSelfTest with --scratch on a folder of a local disk for this row";
    }
    observation.seen =
        "the system names no volume for " + Narrow(folder.Path()) + " (" + ErrorText(error) + ")";
    ReportFact(fact, observation);
    return;
  }
  // From a current directory of the same form first; where the system
  // refuses that, from the drive-letter form: the module file name, which
  // the folder rule reads, comes from the program's path alone.
  std::wstring directory = volume_folder;
  ProbeNames names = StartProbeForNames(folder, volume_folder + kProbe, directory);
  const ProbeNames from_volume = names;
  if (!names.started) {
    directory = folder.Path();
    names = StartProbeForNames(folder, volume_folder + kProbe, directory);
  }
  StartedProcess client =
      StartProgram(volume_folder + L"vqPipeClient.exe",
                   L"/SESSION_ID:" + UniqueName(L"VOLUME") + L" /COMMAND:NO_OP", directory);
  const DWORD client_error = client ? 0 : GetLastError();
  const DWORD client_exit = WaitForExit(client, kBoundMs);
  const bool server_started = FileExists(folder.File(kServerStartsFile));
  const std::u16string client_folder =
      GetModuleFileDirectory(std::u16string(names.module_name.begin(), names.module_name.end()));

  observation.holds = client_exit == static_cast<DWORD>(kFakeServerReply) && server_started;
  observation.seen = "started as " + Narrow(volume_folder) + "...";
  observation.seen += from_volume.started ? " in such a current directory: "
                                          : ": refused in such a current directory (" +
                                                ErrorText(from_volume.error) + "); from a drive-letter one: ";
  if (!names.started) {
    observation.seen += "refused too (" + ErrorText(names.error) + ")";
  } else {
    observation.seen +=
        "GetModuleFileNameW gave " + Quoted(names.module_name) + ", GetCurrentDirectoryW " +
        Quoted(names.directory) + "; the client's folder rule makes " +
        (client_folder.empty() ? std::string("no folder")
                               : Quoted(std::wstring(client_folder.begin(), client_folder.end()))) +
        " of it";
  }
  observation.seen += "; the client " + (client ? "ended with " + std::to_string(client_exit) + " and " +
                                                      (server_started ? "started" : "did not start") +
                                                      " the server beside itself"
                                                : "could not be started (" + ErrorText(client_error) + ")");
  ReportFact(fact, observation);
}

// A folder whose path (with its trailing backslash) is at least units long,
// made and removed through "\\?\" names, which have no such limit.
class LongFolder {
 public:
  // Each turn adds 101 units, a name of 100 and a backslash. From a base of 60 units and a goal of
  // 300 the path grows to 161, 262 and 363, so three folders are made. The base has to be absolute
  // and end in a backslash, because names after "\\?\" are taken literally.
  LongFolder(const std::wstring& base, std::size_t units) : path_(base) {
    while (path_.size() < units) {
      path_ += std::wstring(100, L'd') + L"\\";
      // Returns with the failed name already in path_ but not in made_; Made() recognises the
      // failure by that difference.
      if (!CreateDirectoryW((L"\\\\?\\" + path_).c_str(), nullptr)) return;
      made_.push_back(path_);
    }
  }
  ~LongFolder() {
    // Goes from the innermost folder outwards, since RemoveDirectoryW removes only empty folders.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) RemoveDirectoryW((L"\\\\?\\" + *it).c_str());
  }
  // A copy would remove the same folders a second time.
  LongFolder(const LongFolder&) = delete;
  LongFolder& operator=(const LongFolder&) = delete;

  // Also false when base was already long enough and no folder had to be made.
  bool Made() const { return !made_.empty() && made_.back() == path_; }
  const std::wstring& Path() const { return path_; }

 private:
  std::wstring path_;
  std::vector<std::wstring> made_;
};

TEST(WindowsFacts, CurrentDirectoryOver259UnitsIsRefused) {
  const Fact fact{
      "CreateProcessW refuses a current directory of 260 units or more (the client then ends with "
      "-10), and its caller goes on unharmed",
      false};
  Observation observation;
  if (IsWine()) {
    // Wine 8 corrupts the caller's heap instead: trying would end this program.
    observation.seen =
        "not tried: Wine 8 corrupts the heap of a caller that asks for such a current directory";
    ReportFact(fact, observation);
    return;
  }
  TempFolder folder;
  // Declared after folder and so destroyed before it, which removes the nested folders while their
  // base still exists.
  const LongFolder long_folder(folder.Path(), 300);
  ASSERT_TRUE(long_folder.Made()) << ErrorText(GetLastError());
  // The path is passed without the "\\?\" prefix, so the ordinary limit applies to it.
  StartedProcess started = StartProgram(BuildDirectory() + kProbe, L"exit 0", long_folder.Path());
  const DWORD error = started ? 0 : GetLastError();
  const DWORD exit_code = WaitForExit(started, kBoundMs);
  // Any refusal counts, whatever its error; the error appears only in the text.
  observation.holds = !started;
  observation.seen = "a current directory of " + std::to_string(long_folder.Path().size()) + " units: " +
                     (started ? "the program was started and ended with " + std::to_string(exit_code)
                              : "refused with " + ErrorText(error));
  ReportFact(fact, observation);
}

// Starts the probe with a command line of exactly units units.
DWORD CommandLineOfLength(std::size_t units, DWORD& error) {
  const std::wstring probe = BuildDirectory() + kProbe;
  std::wstring command_line = L"\"" + probe + L"\" length ";
  // Pads the last argument with x up to the wanted length. units has to exceed the length of the
  // quoted path and " length ", as resize would otherwise cut the command itself.
  command_line.resize(units, L'x');
  StartedProcess started = StartWithCommandLine(probe, command_line, BuildDirectory());
  error = started ? 0 : GetLastError();
  // The probe answers with the length it saw as its exit code. kNotStarted has to differ from
  // every length asked for, because the caller tells a refusal by it.
  return started ? WaitForExit(started, kBoundMs) : kNotStarted;
}

TEST(WindowsFacts, CommandLineOfMoreThan32766UnitsIsRefused) {
  const Fact fact{
      "CreateProcessW takes a command line of 32766 units and gives it whole to the program, and "
      "refuses a longer one (the client's own command line bounds its request)",
      false};
  DWORD longest_error = 0;
  DWORD longer_error = 0;
  const DWORD longest = CommandLineOfLength(kLongestCommandLine, longest_error);
  // One unit more: 32767 and the terminating zero make 32768, just over the limit.
  const DWORD longer = CommandLineOfLength(kLongestCommandLine + 1, longer_error);
  Observation observation;
  // Comparing the reported length, and not just the start, also catches a command line that was
  // accepted but cut short.
  observation.holds = longest == kLongestCommandLine && longer == kNotStarted;
  const auto describe = [](DWORD length, DWORD error) {
    return length == kNotStarted ? "refused with " + ErrorText(error)
                                 : "the program saw " + std::to_string(length) + " units";
  };
  observation.seen =
      "32766 units: " + describe(longest, longest_error) + "; 32767 units: " + describe(longer, longer_error);
  ReportFact(fact, observation);
}

std::wstring CommandInterpreter() {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  // The returned length leaves out the terminating zero, so exactly the path's units are taken.
  return std::wstring(directory, length) + L"\\cmd.exe";
}

// What cmd prints for "<program ending with code> && echo AND || echo OR".
std::string Branches(int code) {
  std::string output;
  // With /s, cmd strips the first and the last quote after /c and leaves the rest alone, so the
  // outer pair disappears and the quotes around the probe's path survive. /d keeps AutoRun
  // commands from the registry out of the output.
  RunCapturingOutput(CommandInterpreter(),
                     L"/d /s /c \"\"" + BuildDirectory() + kProbe + L"\" exit " + std::to_wstring(code) +
                         L" && echo AND || echo OR\"",
                     BuildDirectory(), kBoundMs, output);
  std::string words;
  for (const char* word : {"AND", "OR"}) {
    // Both branches running would give "AND+OR", which equals neither expected answer, so the row
    // then fails instead of matching one word.
    if (output.find(word) != std::string::npos) words += words.empty() ? word : std::string("+") + word;
  }
  return words.empty() ? "nothing" : words;
}

TEST(WindowsFacts, CmdTakesOnlyTheOrBranchAfterANegativeExitCode) {
  const Fact fact{
      "in cmd, \"&&\" runs its command only after exit code 0 and \"||\" only after any other, a "
      "negative one included (what examples/batch/client-call.bat and the guide rely on)",
      false};
  const std::string after_zero = Branches(0);
  const std::string after_negative = Branches(-7);
  Observation observation;
  observation.holds = after_zero == "AND" && after_negative == "OR";
  observation.seen = "after 0: " + after_zero + "; after -7: " + after_negative;
  ReportFact(fact, observation);
}

// Sets the current directory for the scope, and puts the old one back.
class CurrentDirectory {
 public:
  // The current directory belongs to the whole process, so other threads see the change too while
  // this object lives.
  explicit CurrentDirectory(const std::wstring& directory) {
    wchar_t old[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH + 1, old);
    old_ = old;
    SetCurrentDirectoryW(directory.c_str());
  }
  ~CurrentDirectory() { SetCurrentDirectoryW(old_.c_str()); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::wstring old_;
};

TEST(WindowsFacts, ClientLoadsNoLibraryFromTheCurrentDirectory) {
  const Fact fact{
      "the client's way of loading vqLogger.dll (its own folder and the system folder only) does not "
      "load a library that lies only in the current directory",
      true};
  TempFolder folder;
  // A unique name, so that no library of this name is already loaded or lies in another folder of
  // the search path.
  const std::wstring library = UniqueName(L"ONLYHERE") + L".dll";
  ASSERT_TRUE(folder.CopyFromBuild(L"vq_fake_logger_accepts.dll", library));
  const std::u16string library_name(library.begin(), library.end());
  HMODULE by_client = nullptr;
  HMODULE by_plain_search = nullptr;
  {
    // The inner scope puts the old directory back before folder is destroyed; Windows does not
    // remove a folder that is a process's current directory.
    const CurrentDirectory in_folder(folder.Path());
    // Has to come before the plain search. Once a library is loaded, asking for it by its bare
    // name returns the loaded module wherever it lies, so the opposite order could make the
    // client's loading seem to find it.
    by_client = LoadLibraryFromClientFolder(library_name.c_str());
    by_plain_search = LoadLibraryW(library.c_str());
  }
  Observation observation;
  // Only the client's way decides; the plain search is reported for comparison.
  observation.holds = by_client == nullptr;
  observation.seen = std::string("the client's loading ") +
                     (by_client != nullptr ? "loaded it" : "did not load it") + "; a plain LoadLibraryW " +
                     (by_plain_search != nullptr ? "did" : "did not either");
  // Each successful load holds its own reference. Both are given back before folder goes, since
  // the file of a loaded library cannot be deleted.
  if (by_client != nullptr) FreeLibrary(by_client);
  if (by_plain_search != nullptr) FreeLibrary(by_plain_search);
  ReportFact(fact, observation);
}

}  // namespace

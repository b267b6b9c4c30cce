#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

// What the Windows-side tests of the real programs need: fresh folders with
// copies of the programs, processes started and waited for with bounds,
// the records that the test servers and loggers leave, and direct pipe calls.

// The folder of this test program, where the build puts every program,
// with a trailing backslash.
std::wstring BuildDirectory();

// A session value no other test run shares: base followed by this process's id.
std::wstring UniqueSession(const std::wstring& base);

// An empty folder of its own under the temp directory. On destruction every
// process started from inside it is terminated, then the folder is removed
// with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder with a trailing backslash; empty when it could not be created.
  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + name; }
  // Copies the build's program or library source_name in as target_name.
  bool CopyFromBuild(const std::wstring& source_name, const std::wstring& target_name) const;
  // Writes a file of text bytes.
  bool WriteText(const std::wstring& name, const std::string& text) const;

 private:
  std::wstring path_;
};

// Wine's own name for path without a drive letter: "\\?\unix" and the Unix
// path with backslashes (a folder keeps its trailing backslash). Empty when
// not run under Wine.
std::wstring DrivelessName(const std::wstring& path);

// Creates the folders of relative (backslash-separated, with a trailing
// backslash) under base, which must exist. True when the last one exists.
bool CreateFolders(const std::wstring& base, const std::wstring& relative);

// Terminates every running process whose executable lies in folder (a path
// with a trailing backslash, compared without regard to case) and waits for
// each to end.
void EndProcessesIn(const std::wstring& folder);

// Opens, with access (PROCESS_QUERY_LIMITED_INFORMATION and SYNCHRONIZE
// included), every process still running whose normalised image path
// satisfies matches.
std::vector<UniqueHandle> OpenRunningProcessesWhere(DWORD access,
                                                    const std::function<bool(const std::wstring&)>& matches);

struct StartedProcess {
  UniqueProcessInformation info;
  explicit operator bool() const { return static_cast<bool>(info.process); }
};

// Starts program with the command line "\"program\" arguments" in directory.
// An empty result when CreateProcessW fails.
StartedProcess StartProgram(const std::wstring& program, const std::wstring& arguments,
                            const std::wstring& directory);
// As StartProgram, with the command line exactly as given.
StartedProcess StartWithCommandLine(const std::wstring& program, const std::wstring& command_line,
                                    const std::wstring& directory);

// Sentinel exit codes of WaitForExit; no test expects these from a program.
inline constexpr DWORD kNotStarted = 0xDEAD0001;
inline constexpr DWORD kDidNotEnd = 0xDEAD0002;

// Waits up to timeout_ms for the process and gives its whole 32-bit exit code,
// or kDidNotEnd (after terminating it) when it is still running then.
DWORD WaitForExit(StartedProcess& process, DWORD timeout_ms);

// Starts the client copied into folder with arguments, in directory, and waits
// for it; kNotStarted when it could not be started.
DWORD RunClient(const TempFolder& folder, const std::wstring& arguments, const std::wstring& directory,
                DWORD timeout_ms = 15000);

// Starts program as StartProgram does, with its standard output and error
// going into output, and waits up to timeout_ms. Returns its exit code, or
// kNotStarted / kDidNotEnd as WaitForExit does.
DWORD RunCapturingOutput(const std::wstring& program, const std::wstring& arguments,
                         const std::wstring& directory, DWORD timeout_ms, std::string& output);

// The file's whole content; empty when it does not exist.
std::string ReadBytes(const std::wstring& path);
std::wstring ReadWideText(const std::wstring& path);
bool FileExists(const std::wstring& path);
// Polls until the file exists, up to timeout_ms. True when it does.
bool WaitForFile(const std::wstring& path, DWORD timeout_ms);
// The CR LF separated lines of a text file, the empty ones left out.
std::vector<std::string> ReadLines(const std::wstring& path);

// Backslashes for slashes, no trailing backslash, upper-cased: paths as the
// system may report them, made comparable.
std::wstring NormalisedPath(std::wstring path);

// One call of the session's pipe with a message of exactly the given bytes
// and room for a reply of 67062 bytes. True with the reply's UTF-16 text
// (up to its first zero) when the call succeeded.
bool CallSessionPipe(const std::wstring& session, const std::string& message, std::wstring& reply);

// A request message as the client sends it: the UTF-16 text, then zeros up
// to 67062 bytes.
std::string RequestMessage(const std::wstring& text);

/*
 * Gives the tests throwaway folders, starts programs in them, collects exit codes and output, and
 * talks to a session's pipe directly. A test usually copies programs into a TempFolder, starts
 * them from there and waits; the folder's destructor then ends what still runs from it before
 * deleting the files. Processes are matched by image path, so paths pass through NormalisedPath
 * before they are compared. Failures come back as false, an empty value or one of the codes of
 * WaitForExit, and it is up to the test to check them.
 */
#include "wine_test_support_win32.h"

#include "tests/wine/process_walk/running_processes_win32.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace {

constexpr wchar_t kClientName[] = L"vqPipeClient.exe";
constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kEndWaitMs = 5000;
constexpr DWORD kPollMs = 20;
// A file of a process that has just ended may stay locked for a moment.
constexpr int kRemoveAttempts = 50;
// Names tried for a fresh folder before giving up.
constexpr int kFolderAttempts = 1000;

// Shared by all folders of this process; being atomic, it gives threads that create folders at the
// same time different numbers.
std::atomic<unsigned> folder_count{0};

std::wstring Decimal(unsigned long long number) { return std::to_wstring(number); }

// Empties the folder depth first, since only an empty directory can be removed, and tries again
// while something is still locked. The path must end with a backslash because names are appended
// to it directly. With 50 attempts 20 ms apart, one level gives up after about a second.
void RemoveFolder(const std::wstring& folder) {
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        // Following the entry for the parent would delete everything beside this folder. Inside a
        // do-while, continue goes to the condition, so the search still advances.
        if (name == L"." || name == L"..") continue;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          RemoveFolder(folder + name + L"\\");
        } else {
          DeleteFileW((folder + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      // The search handle keeps the directory in use and has to be closed before the removal
      // below.
      FindClose(search);
    }
    if (RemoveDirectoryW(folder.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) return;
    Sleep(kPollMs);
  }
}

}  // namespace

std::wstring BuildDirectory() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  // If no name could be read, path is empty and find_last_of gives npos; adding 1 wraps to 0 and
  // the result is an empty string.
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// Unique among running processes, not among calls: the same base gives the same name again within
// one test program.
std::wstring UniqueSession(const std::wstring& base) { return base + Decimal(GetCurrentProcessId()); }

TempFolder::TempFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  // Leaving early keeps path_ empty, which is the mark of a folder that could not be made;
  // CopyFromBuild and the destructor test for it.
  if (length == 0 || length > MAX_PATH) return;
  // Process ids come round again soon under Wine, and a run that was cut
  // short leaves its folders behind: a name that is taken is skipped.
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
    // The counter advances on every attempt, so a taken name such as vq_wine_1234_1 is followed by
    // vq_wine_1234_2.
    const std::wstring path = std::wstring(temp) + L"vq_wine_" + Decimal(GetCurrentProcessId()) + L"_" +
                              Decimal(++folder_count) + L"\\";
    if (CreateDirectoryW(path.c_str(), nullptr)) {
      path_ = path;
      return;
    }
    // Another name helps only against a collision; a missing directory or denied access would fail
    // each time.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

TempFolder::~TempFolder() {
  // This check protects other files: with an empty path RemoveFolder would search for * and so
  // delete the contents of the current directory.
  if (path_.empty()) return;
  // Programs come first, because the image file of a running process cannot be deleted.
  EndProcessesIn(path_);
  RemoveFolder(path_);
}

bool TempFolder::CopyFromBuild(const std::wstring& source_name, const std::wstring& target_name) const {
  return !path_.empty() &&
         CopyFileW((BuildDirectory() + source_name).c_str(), File(target_name).c_str(), FALSE);
}

bool TempFolder::WriteText(const std::wstring& name, const std::string& text) const {
  UniqueHandle file(CreateFileW(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size();
}

std::vector<UniqueHandle> OpenRunningProcessesWhere(DWORD access,
                                                    const std::function<bool(const std::wstring&)>& matches) {
  // The predicate sees paths in capitals, with backslashes and no trailing one, and must compare
  // against text in that same form.
  return OpenRunningProcesses(access,
                              [&](const std::wstring& image) { return matches(NormalisedPath(image)); });
}

std::wstring DrivelessName(const std::wstring& path) {
  // Wine's kernel32 has it; the text comes from the process heap.
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  const FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
  if (address == nullptr) return std::wstring();
  // The cast goes through the plain type void (*)(), which GCC accepts without its warning about
  // incompatible function types.
  const auto to_unix = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(address));
  char* unix_name = to_unix(path.c_str());
  if (unix_name == nullptr) return std::wstring();
  std::wstring name = L"\\\\?\\unix";
  for (const char* unit = unix_name; *unit != '\0'; ++unit) {
    // Each byte becomes one unit. Without the step through unsigned char, a byte such as 0xC3
    // would be sign-extended to 0xFFC3 where char is signed.
    name += *unit == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(*unit));
  }
  HeapFree(GetProcessHeap(), 0, unix_name);
  if (!path.empty() && path.back() == L'\\' && name.back() != L'\\') name += L'\\';
  return name;
}

// Creates a directory for each backslash in relative: a\b\c.txt makes a and a\b, but not the last
// part. The result says whether the full path exists, so a caller that wants only folders ends
// relative with a backslash. base needs its own trailing backslash.
bool CreateFolders(const std::wstring& base, const std::wstring& relative) {
  for (std::size_t end = relative.find(L'\\'); end != std::wstring::npos;
       end = relative.find(L'\\', end + 1)) {
    // The result is ignored because a directory that already exists is fine; a real failure shows
    // in the final check.
    CreateDirectoryW((base + relative.substr(0, end)).c_str(), nullptr);
  }
  return GetFileAttributesW((base + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void EndProcessesIn(const std::wstring& folder) {
  const std::wstring prefix = NormalisedPath(folder) + L"\\";
  const std::vector<UniqueHandle> processes = OpenRunningProcessesWhere(
      PROCESS_TERMINATE, [&](const std::wstring& image) { return image.rfind(prefix, 0) == 0; });
  for (const UniqueHandle& process : processes) {
    TerminateProcess(process.Get(), 1);
    WaitForSingleObject(process.Get(), kEndWaitMs);
  }
}

StartedProcess StartWithCommandLine(const std::wstring& program, const std::wstring& command_line,
                                    const std::wstring& directory) {
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring writable = command_line;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION created{};
  StartedProcess started;
  if (CreateProcessW(program.c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                     directory.empty() ? nullptr : directory.c_str(), &startup, &created)) {
    started.info.process = UniqueHandle(created.hProcess);
    started.info.thread = UniqueHandle(created.hThread);
    started.info.process_id = created.dwProcessId;
  }
  // After a failed start the value holds no process, which WaitForExit reports as kNotStarted.
  return started;
}

StartedProcess StartProgram(const std::wstring& program, const std::wstring& arguments,
                            const std::wstring& directory) {
  // The quotes keep a program path with spaces together as the first argument.
  return StartWithCommandLine(program, L"\"" + program + L"\" " + arguments, directory);
}

DWORD WaitForExit(StartedProcess& process, DWORD timeout_ms) {
  if (!process) return kNotStarted;
  if (WaitForSingleObject(process.info.process.Get(), timeout_ms) != WAIT_OBJECT_0) {
    // A program that overstays is ended here, so it cannot disturb later tests or keep its files
    // locked.
    TerminateProcess(process.info.process.Get(), 1);
    WaitForSingleObject(process.info.process.Get(), kEndWaitMs);
    return kDidNotEnd;
  }
  DWORD code = kNotStarted;
  GetExitCodeProcess(process.info.process.Get(), &code);
  return code;
}

DWORD RunClient(const TempFolder& folder, const std::wstring& arguments, const std::wstring& directory,
                DWORD timeout_ms) {
  StartedProcess client = StartProgram(folder.File(kClientName), arguments, directory);
  return WaitForExit(client, timeout_ms);
}

DWORD RunCapturingOutput(const std::wstring& program, const std::wstring& arguments,
                         const std::wstring& directory, DWORD timeout_ms, std::string& output) {
  output.clear();
  SECURITY_ATTRIBUTES inheritable{};
  inheritable.nLength = sizeof(inheritable);
  inheritable.bInheritHandle = TRUE;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return kNotStarted;
  UniqueHandle reader(read_end);
  UniqueHandle writer(write_end);
  // Only the write end is meant for the child. An inherited read end would keep the pipe open from
  // the child's side even after this process had closed its own.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  std::wstring command_line = L"\"" + program + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION created{};
  // Handles must be inheritable for the child to use the write end as its output; both output
  // streams share it, so their texts arrive in one sequence.
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &created)) {
    return kNotStarted;
  }
  StartedProcess started;
  started.info.process = UniqueHandle(created.hProcess);
  started.info.thread = UniqueHandle(created.hThread);
  // The child has its own copy now. With this one open, the pipe would not count as broken after
  // the child's end.
  writer.Reset();
  // Read while the program runs, so that it never waits for room in the
  // pipe; what it leaves there at its end is read after it.
  const auto drain = [&] {
    DWORD available = 0;
    // ReadFile would block on an empty pipe and hold up the time-out, so only bytes already
    // reported as available are requested.
    while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      std::string chunk(available, '\0');
      DWORD read = 0;
      if (!ReadFile(read_end, chunk.data(), available, &read, nullptr) || read == 0) break;
      output.append(chunk, 0, read);
    }
  };
  const ULONGLONG start = GetTickCount64();
  while (WaitForSingleObject(started.info.process.Get(), kPollMs) == WAIT_TIMEOUT &&
         GetTickCount64() - start < timeout_ms) {
    drain();
  }
  // With a wait of 0 this fetches the code of a program that has ended, or ends one that ran out
  // of time and gives kDidNotEnd.
  const DWORD code = WaitForExit(started, 0);
  drain();
  return code;
}

// A file that cannot be opened and an empty file both give an empty string. Sharing everything
// lets a log be read while its writer still has it open.
std::string ReadBytes(const std::wstring& path) {
  UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::string();
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.append(chunk, read);
  return bytes;
}

std::wstring ReadWideText(const std::wstring& path) {
  const std::string bytes = ReadBytes(path);
  // The division drops an odd last byte: 5 bytes give 2 units.
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  std::copy(bytes.begin(), bytes.begin() + text.size() * sizeof(wchar_t),
            reinterpret_cast<char*>(text.data()));
  return text;
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool WaitForFile(const std::wstring& path, DWORD timeout_ms) {
  const ULONGLONG start = GetTickCount64();
  while (!FileExists(path)) {
    // The file is looked for before the clock is, so a time-out of 0 still makes one check.
    // Success means that the file exists, not that its writer has finished.
    if (GetTickCount64() - start >= timeout_ms) return false;
    Sleep(kPollMs);
  }
  return true;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
  std::vector<std::string> lines;
  const std::string text = ReadBytes(path);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Makes paths comparable as text: c:/Tmp/a/ becomes C:\TMP\A. Only ASCII letters change case, so
// other letters must already agree.
std::wstring NormalisedPath(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  for (wchar_t& unit : path) {
    if (unit >= L'a' && unit <= L'z') unit = static_cast<wchar_t>(unit - L'a' + L'A');
  }
  return path;
}

bool CallSessionPipe(const std::wstring& session, const std::string& message, std::wstring& reply) {
  // Two more zero bytes than the call may fill, so that even a reply of full length is terminated
  // when it is read as wide text.
  std::string reply_bytes(kMessageBytes + sizeof(wchar_t), '\0');
  DWORD read = 0;
  std::string request = message;
  const std::wstring pipe = L"\\\\.\\pipe\\" + session;
  // Connects, writes, reads and closes in one call, waiting up to 1000 ms for a free instance. A
  // reply longer than kMessageBytes also makes it fail.
  if (!CallNamedPipeW(pipe.c_str(), request.data(), static_cast<DWORD>(request.size()), reply_bytes.data(),
                      kMessageBytes, &read, 1000)) {
    return false;
  }
  // Takes the text up to its first zero and leaves out any padding behind it.
  reply.assign(reinterpret_cast<const wchar_t*>(reply_bytes.data()));
  return true;
}

std::string RequestMessage(const std::wstring& text) {
  // The text is laid over a message of zeros, which supply its terminator. It must fit: 67062
  // bytes are 33531 units, so at most 33530 leave room for the zero.
  std::string message(kMessageBytes, '\0');
  std::copy(reinterpret_cast<const char*>(text.data()),
            reinterpret_cast<const char*>(text.data() + text.size()), message.begin());
  return message;
}

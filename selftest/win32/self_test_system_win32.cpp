/*
 * Wraps the Windows calls for text, files, folders, console output and facts about the machine.
 * Paths are wide strings inside and text for reports is UTF-8, with WideFromUtf8 and Utf8FromWide
 * between them. A scratch folder goes from ScratchParent to MakeScratchFolder and at the end to
 * RemoveFolderTree, with the trailing backslash kept throughout because names are simply appended
 * to it. Nothing is shared between calls, and failures come back as an empty or missing value,
 * false, zero or the path as given.
 */
#include "selftest/win32/self_test_system_win32.h"

#include <algorithm>
#include <cstdio>

#include "platform/win32/token_calls_win32.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/win32_calls.h"
#include "selftest/win32/self_test_calls_win32.h"

namespace {

// In characters, with room for the closing zero. A returned length of this or more means that the
// result did not fit.
constexpr DWORD kLongestPath = 32768;
// With the pause below, one folder is given up after 100 x 50 ms, about five seconds of pauses.
constexpr int kRemoveAttempts = 100;
constexpr DWORD kRemovePauseMs = 50;
constexpr int kScratchNames = 100;

// ntdll's own: the version that GetVersionExW reports depends on the
// program's manifest, this one does not.
struct OsVersion {
  ULONG size;
  ULONG major;
  ULONG minor;
  ULONG build;
  ULONG platform;
  WCHAR service_pack[128];
};
using RtlGetVersionFunction = LONG(WINAPI*)(OsVersion*);
using WineGetVersionFunction = const char*(CDECL*)();

// Gives null where ntdll lacks the export, so callers check before calling. That absence is also
// how Windows is told from Wine.
template <typename Function>
Function NtdllFunction(const char* name) {
  const HMODULE ntdll = selftest_win32.GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return nullptr;
  // GetProcAddress gives every export as one type; the name says which it is.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(win32.GetProcAddress(ntdll, name)));
}

bool ReadOsVersion(OsVersion& version) {
  const auto rtl_get_version = NtdllFunction<RtlGetVersionFunction>("RtlGetVersion");
  version = OsVersion{};
  // RtlGetVersion reads the size to learn which form of the structure it is to fill, so it is set
  // before the call.
  version.size = sizeof(version);
  return rtl_get_version != nullptr && rtl_get_version(&version) == 0;
}

std::string WineVersion() {
  const auto wine_get_version = NtdllFunction<WineGetVersionFunction>("wine_get_version");
  if (wine_get_version == nullptr) return std::string();
  const char* version = wine_get_version();
  return version != nullptr ? version : "";
}

std::string Elevation() {
  HANDLE raw = nullptr;
  if (!token_win32.OpenProcessToken(win32.GetCurrentProcess(), TOKEN_QUERY, &raw)) return "unknown";
  // Owned from here on, so that both returns below close the token.
  const UniqueHandle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!token_win32.GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) {
    return "unknown";
  }
  return elevation.TokenIsElevated != 0 ? "elevated (administrator rights)" : "not elevated";
}

}  // namespace

// The first call measures and the second fills. The length is passed explicitly, so no closing
// zero is counted; an empty text is answered beforehand because the system refuses a length of 0.
// Text that cannot be converted gives an empty string.
std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int length =
      selftest_win32.MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    selftest_win32.MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                       length);
  }
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = win32.WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                               nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    win32.WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                              nullptr, nullptr);
  }
  return bytes;
}

std::wstring ExecutableFolder() {
  std::wstring path(kLongestPath, L'\0');
  const DWORD length = win32.GetModuleFileNameW(nullptr, path.data(), kLongestPath);
  // A path that is cut short is reported with the buffer's full size as its length, hence the test
  // for equality too.
  if (length == 0 || length >= kLongestPath) return std::wstring();
  path.resize(length);
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

std::wstring ScratchParent(const std::wstring& chosen) {
  if (!chosen.empty()) {
    std::wstring folder = FullPath(chosen);
    // back() needs a character: chosen is not empty, and FullPath returns it unchanged when the
    // system cannot complete it.
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    return folder;
  }
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = selftest_win32.GetTempPathW(MAX_PATH + 1, temp);
  // When the buffer is too small, the length returned is the size needed, which is above MAX_PATH.
  if (length == 0 || length > MAX_PATH) return std::wstring();
  // A TEMP of 8.3 names ("C:\Users\ANNMAR~1\...") in its long form: the
  // system names the programs started from it by their long names.
  return LongPath(std::wstring(temp, length));
}

std::wstring MakeScratchFolder(const std::wstring& parent) {
  if (parent.empty()) return std::wstring();
  const std::wstring base = parent + L"vqSelfTest-" + std::to_wstring(win32.GetCurrentProcessId());
  // A folder of an earlier run whose process had the same id may be left.
  for (int attempt = 1; attempt <= kScratchNames; ++attempt) {
    // For process 1234 the names tried are "vqSelfTest-1234\", then "vqSelfTest-1234-2\", up to
    // "vqSelfTest-1234-100\".
    const std::wstring folder = (attempt == 1 ? base : base + L"-" + std::to_wstring(attempt)) + L"\\";
    if (selftest_win32.CreateDirectoryW(folder.c_str(), nullptr)) return folder;
    // Another number helps only where the name is taken; a missing parent or denied access would
    // fail the same way each time.
    if (win32.GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
  }
  return std::wstring();
}

namespace {

// The path in its "\\?\" form, which reaches paths of any length: a test
// may leave folders deeper than MAX_PATH.
std::wstring LongPathForm(const std::wstring& path) {
  // "C:\T\" becomes "\\?\C:\T\" and "\\server\share\" becomes "\\?\UNC\server\share\". The system
  // does not tidy paths in this form, so the path must already be absolute and written with
  // backslashes.
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

// Each attempt deletes what it can and then tries the folder itself. Failures inside go unchecked,
// since anything left makes RemoveDirectoryW fail and brings on the next attempt. The folder must
// end with a backslash, as the search pattern and the names are appended to it.
bool RemoveLongFolderTree(const std::wstring& folder) {
  for (int attempt = 0; attempt < kRemoveAttempts; ++attempt) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = selftest_win32.FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + name;
        // The system refuses to delete a read-only file, so the attribute is cleared first.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
          selftest_win32.SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
        }
        // A link to a folder is removed, never followed.
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
          RemoveLongFolderTree(path + L"\\");
        } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
          selftest_win32.RemoveDirectoryW(path.c_str());
        } else {
          selftest_win32.DeleteFileW(path.c_str());
        }
      } while (selftest_win32.FindNextFileW(search, &found));
      // An open search holds the folder, so it is closed before the folder is removed.
      selftest_win32.FindClose(search);
    }
    if (selftest_win32.RemoveDirectoryW(folder.c_str())) return true;
    const DWORD error = win32.GetLastError();
    // A folder that is already gone counts as removed, including one that was not there at the
    // start.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    // A deleted file keeps its place in the folder until its last handle closes, which may be
    // shortly after its process ends.
    win32.Sleep(kRemovePauseMs);
  }
  return false;
}

}  // namespace

// The prefix is put on once here; the recursion builds deeper paths from it, so they carry it too.
bool RemoveFolderTree(const std::wstring& folder) { return RemoveLongFolderTree(LongPathForm(folder)); }

namespace {

// Sharing for writing and deleting lets the file be opened while a program still has it open for
// its output.
UniqueHandle OpenToRead(const std::wstring& path) {
  return UniqueHandle(win32.CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// A size that cannot be read counts as 0, so callers that set a limit also bound the reading
// itself.
uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  return selftest_win32.GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// Up to most_bytes from where the file stands.
std::string ReadUpTo(HANDLE file, std::size_t most_bytes) {
  std::string bytes;
  char chunk[65536];
  DWORD read = 0;
  while (bytes.size() < most_bytes) {
    // With most_bytes at 100000 the first read asks for 65536 bytes and the second for 34464, so
    // the limit is not passed.
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(sizeof(chunk), most_bytes - bytes.size()));
    // A successful read of 0 bytes is the end of the file. An error ends the loop as well, and
    // what was read before it is returned.
    if (!win32.ReadFile(file, chunk, wanted, &read, nullptr) || read == 0) break;
    bytes.append(chunk, read);
  }
  return bytes;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::wstring& path, std::size_t most_bytes) {
  const UniqueHandle file = OpenToRead(path);
  if (!file) return std::nullopt;
  // Turns away a file that is too large before any of it is read into memory.
  if (SizeOf(file.Get()) > most_bytes) return std::nullopt;
  // One byte more than allowed tells a file that grew since.
  std::string bytes = ReadUpTo(file.Get(), most_bytes + 1);
  if (bytes.size() > most_bytes) return std::nullopt;
  return bytes;
}

std::optional<FileEnd> ReadFileEnd(const std::wstring& path, std::size_t most_bytes) {
  const UniqueHandle file = OpenToRead(path);
  if (!file) return std::nullopt;
  const uint64_t size = SizeOf(file.Get());
  // For 1000 bytes and a limit of 300 the reading starts at 700; a file of 200 bytes is read from
  // 0.
  const uint64_t start = size > most_bytes ? size - most_bytes : 0;
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(start);
  if (start > 0 && !selftest_win32.SetFilePointerEx(file.Get(), distance, nullptr, FILE_BEGIN)) {
    return std::nullopt;
  }
  std::string bytes = ReadUpTo(file.Get(), most_bytes);
  // The file may grow after its size was taken: with 100 bytes measured, a start of 0 and 250
  // bytes read, 250 is reported.
  const uint64_t whole = std::max<uint64_t>(size, start + bytes.size());
  return FileEnd{std::move(bytes), whole};
}

uint64_t FileBytes(const std::wstring& path) {
  const UniqueHandle file = OpenToRead(path);
  return file ? SizeOf(file.Get()) : 0;
}

// The old content is gone once the file is opened, and a failure midway leaves what was written so
// far.
bool WriteWholeFile(const std::wstring& path, std::string_view bytes) {
  const UniqueHandle file(win32.CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    // Pieces of at most 1 MiB keep the count within a DWORD, whatever the size of the content.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    // A write that succeeds with 0 bytes counts as a failure, or the loop would not end.
    if (!win32.WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

std::wstring FullPath(const std::wstring& path) {
  std::wstring full(kLongestPath, L'\0');
  const DWORD length = win32.GetFullPathNameW(path.c_str(), kLongestPath, full.data(), nullptr);
  if (length == 0 || length >= kLongestPath) return path;
  full.resize(length);
  return full;
}

std::wstring LongPath(const std::wstring& path) {
  std::wstring long_path(kLongestPath, L'\0');
  // The system looks the names up on disk, so a path that does not exist gives 0 and is returned
  // as it came.
  const DWORD length = selftest_win32.GetLongPathNameW(path.c_str(), long_path.data(), kLongestPath);
  if (length == 0 || length >= kLongestPath) return path;
  long_path.resize(length);
  return long_path;
}

bool StartsWithName(const std::wstring& text, const std::wstring& prefix) {
  if (text.size() < prefix.size()) return false;
  // Both lengths are the prefix's, so only the start of text is compared; the size check above
  // keeps that within text. "C:\Temp\a.exe" begins with "c:\temp\".
  return selftest_win32.CompareStringOrdinal(text.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                             static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
}

void PrintLine(std::string_view line, bool to_error) {
  const HANDLE out = selftest_win32.GetStdHandle(to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  // A process may have no standard output at all; the line is then dropped.
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  // This call succeeds on a console and fails on a file or pipe, which makes it the test for which
  // of the two ways to write.
  if (selftest_win32.GetConsoleMode(out, &mode)) {
    const std::wstring wide = WideFromUtf8(line) + L"\r\n";
    DWORD written = 0;
    selftest_win32.WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  const std::string bytes = std::string(line) + "\r\n";
  DWORD written = 0;
  win32.WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// What cannot be found out is reported as "unknown" and the other lines still follow.
// told_not_to_nest matters only when nested_jobs is false, where it picks the reason given.
std::vector<std::string> SystemDescription(bool nested_jobs, bool told_not_to_nest) {
  std::vector<std::string> lines;
  OsVersion version;
  std::string system = "unknown";
  if (ReadOsVersion(version)) {
    system = "Windows " + std::to_string(version.major) + "." + std::to_string(version.minor) + " build " +
             std::to_string(version.build);
    const std::string service_pack = Utf8FromWide(version.service_pack);
    if (!service_pack.empty()) system += " " + service_pack;
  }
  const std::string wine = WineVersion();
  // Added to the Windows version rather than replacing it, as that version is the one Wine
  // presents to programs.
  if (!wine.empty()) system += " as Wine " + wine + " reports it (this system is Wine, not Windows)";
  lines.push_back("system: " + system);
  lines.push_back("rights: " + Elevation());
  BOOL in_job = FALSE;
  // A null job asks about any job. The result is not checked: in_job starts as FALSE, so a failed
  // call adds no remark.
  selftest_win32.IsProcessInJob(win32.GetCurrentProcess(), nullptr, &in_job);
  std::string jobs = nested_jobs
                         ? "each test program in a job of its own"
                         : std::string(
                               "each test program in a job of its own, which lets the processes it "
                               "starts break away (") +
                               (told_not_to_nest ? "--no-nested-jobs" : "this system has no nested jobs") +
                               "); those are ended after it, found by descent from it and by their folder";
  if (in_job != FALSE) jobs += "; vqSelfTest itself runs in a job of its caller";
  lines.push_back("jobs: " + jobs);
  SYSTEMTIME now{};
  selftest_win32.GetSystemTime(&now);
  char time[64];
  std::snprintf(time, sizeof(time), "%04u-%02u-%02u %02u:%02u:%02u UTC", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond);
  lines.push_back(std::string("started: ") + time);
  return lines;
}

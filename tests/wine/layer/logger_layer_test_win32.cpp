// What the client's logging binding hands to Windows: the library loaded by
// the search flags that leave out the current directory, with the error box
// turned off around the load and the thread's mode given back; on systems
// that refuse those flags (Wine accepts them) the full path beside the
// executable instead, with the current directory out of the DLL search for
// the load and the process's DLL directory put back after it; the export
// looked up on every call; the library freed once.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "case_name.h"
#include "client/win32/logger_win32.h"
#include "fake_calls_win32.h"

namespace {

constexpr UINT kModeBefore = SEM_NOGPFAULTERRORBOX;  // the thread's mode before the load
constexpr UINT kQuietMode = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

// What the fakes answer, by call.
struct LoggerScript {
  bool mode_set = true;
  DWORD search_error = ERROR_SUCCESS;     // the load by the search flags
  DWORD full_path_error = ERROR_SUCCESS;  // the load by full path
  bool has_export = true;
  short export_answer = 1;
  const wchar_t* dll_directory = L"";  // the process's, before the load; empty: none set
};
LoggerScript script;

short WINAPI FakeLogMessage(const wchar_t* text) {
  Record("Logger_LogMessage_utf16", text);
  return script.export_answer;
}

void InstallLoaderFakes() {
  client_win32.SetThreadErrorMode = [](DWORD mode, LPDWORD previous) -> BOOL {
    Record("SetThreadErrorMode", mode, Label{previous != nullptr ? "&previous" : "null"});
    if (!script.mode_set) return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (previous != nullptr) *previous = kModeBefore;
    return TRUE;
  };
  win32.LoadLibraryExW = [](LPCWSTR name, HANDLE file, DWORD flags) -> HMODULE {
    Record("LoadLibraryExW", name, file, flags);
    const DWORD error = flags == LOAD_WITH_ALTERED_SEARCH_PATH ? script.full_path_error : script.search_error;
    return error == ERROR_SUCCESS ? kFakeLibrary : FailWith(error, HMODULE{nullptr});
  };
  client_win32.GetDllDirectoryW = [](DWORD size, LPWSTR buffer) -> DWORD {
    Record("GetDllDirectoryW", size, Label{"buffer"});
    const std::wstring directory = script.dll_directory;
    // Too small: the size needed, its terminator included.
    if (directory.size() >= size) return static_cast<DWORD>(directory.size() + 1);
    directory.copy(buffer, directory.size());
    buffer[directory.size()] = L'\0';
    return static_cast<DWORD>(directory.size());
  };
  client_win32.SetDllDirectoryW = [](LPCWSTR directory) -> BOOL {
    Record("SetDllDirectoryW", directory);
    return TRUE;
  };
  win32.GetProcAddress = [](HMODULE library, LPCSTR name) -> FARPROC {
    Record("GetProcAddress", library, name);
    if (!script.has_export) return FailWith(ERROR_PROC_NOT_FOUND, FARPROC{nullptr});
    // Through the generic function pointer type, as Windows hands out any export.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&FakeLogMessage));
  };
  win32.FreeLibrary = [](HMODULE library) -> BOOL {
    Record("FreeLibrary", library);
    return TRUE;
  };
  InstallModuleFileName(L"C:\\Tools\\Product\\vqPipeClient.exe");
}

class LoggerLayer : public FakeWin32Test {
 protected:
  LoggerLayer() {
    script = LoggerScript{};
    InstallLoaderFakes();
  }
};

std::string QuietErrorMode() { return CallLine("SetThreadErrorMode", kQuietMode, Label{"&previous"}); }
std::string RestoreErrorMode() { return CallLine("SetThreadErrorMode", kModeBefore, Label{"null"}); }
std::string LoadBySearchFlags() {
  return CallLine("LoadLibraryExW", L"vqLogger.dll", nullptr,
                  LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}
// The search flags refused, the library is taken by its full path beside the
// executable, with the current directory out of the search for its own
// dependencies and the process's DLL directory put back after the load (no
// directory: the default search again).
Lines LoadByFullPathInstead(const wchar_t* dll_directory = L"", Lines read_directory = {}) {
  if (read_directory.empty()) read_directory = {CallLine("GetDllDirectoryW", MAX_PATH, Label{"buffer"})};
  Lines calls = {QuietErrorMode(), LoadBySearchFlags()};
  calls.insert(calls.end(), read_directory.begin(), read_directory.end());
  calls.insert(calls.end(), {CallLine("SetDllDirectoryW", L""),
                             CallLine("GetModuleFileNameW", nullptr, Label{"buffer"}, MAX_PATH),
                             CallLine("LoadLibraryExW", L"C:\\Tools\\Product\\vqLogger.dll", nullptr,
                                      LOAD_WITH_ALTERED_SEARCH_PATH),
                             *dll_directory == L'\0' ? CallLine("SetDllDirectoryW", nullptr)
                                                     : CallLine("SetDllDirectoryW", dll_directory),
                             RestoreErrorMode()});
  return calls;
}

// A DLL directory of 303 units, longer than MAX_PATH: the first read tells the
// size it needs (304, its terminator included), and the second asks for one
// unit more.
const std::wstring kLongDllDirectory = L"C:\\" + std::wstring(300, L'p');

struct LoadCase {
  const char* name;
  LoggerScript script;
  bool loaded;
  Lines calls;
};

void PrintTo(const LoadCase& row, std::ostream* os) { *os << row.name; }

class LoggerLayerLoads : public LoggerLayer, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoggerLayerLoads, LoadWithTheErrorBoxOffAndFallBackWhereTheSearchFlagsAreRefused) {
  script = GetParam().script;
  Lines calls = GetParam().calls;
  if (GetParam().loaded) calls.push_back(CallLine("FreeLibrary", kFakeLibrary));

  { const CLogger logger; }

  EXPECT_EQ(calls, CallTrace());
}

INSTANTIATE_TEST_SUITE_P(
    Loads, LoggerLayerLoads,
    ::testing::Values(
        LoadCase{
            "FoundByTheSearchFlags", {}, true, {QuietErrorMode(), LoadBySearchFlags(), RestoreErrorMode()}},
        LoadCase{"NotFound",
                 {true, ERROR_MOD_NOT_FOUND},
                 false,
                 {QuietErrorMode(), LoadBySearchFlags(), RestoreErrorMode()}},
        LoadCase{"SearchFlagsRefusedFoundByFullPath",
                 {true, ERROR_INVALID_PARAMETER},
                 true,
                 LoadByFullPathInstead()},
        LoadCase{"SearchFlagsRefusedNotBesideTheExecutableEither",
                 {true, ERROR_INVALID_PARAMETER, ERROR_MOD_NOT_FOUND},
                 false,
                 LoadByFullPathInstead()},
        LoadCase{"SearchFlagsRefusedTheDllDirectoryPutBack",
                 {true, ERROR_INVALID_PARAMETER, ERROR_SUCCESS, true, 1, L"C:\\Plugins"},
                 true,
                 LoadByFullPathInstead(L"C:\\Plugins")},
        LoadCase{"SearchFlagsRefusedALongDllDirectoryPutBack",
                 {true, ERROR_INVALID_PARAMETER, ERROR_SUCCESS, true, 1, kLongDllDirectory.c_str()},
                 true,
                 LoadByFullPathInstead(kLongDllDirectory.c_str(),
                                       {CallLine("GetDllDirectoryW", MAX_PATH, Label{"buffer"}),
                                        CallLine("GetDllDirectoryW", 305, Label{"buffer"})})},
        // Nothing to give back.
        LoadCase{"ErrorModeCannotBeSet", {false}, true, {QuietErrorMode(), LoadBySearchFlags()}}),
    CaseName());

struct ExportCase {
  const char* name;
  LoggerScript script;
  bool accepted;
  bool called;
};

void PrintTo(const ExportCase& row, std::ostream* os) { *os << row.name; }

class LoggerLayerExport : public LoggerLayer, public ::testing::WithParamInterface<ExportCase> {};

TEST_P(LoggerLayerExport, IsLookedUpOnEveryCallAndOnlyAnAnswerOfOneCounts) {
  script = GetParam().script;
  CLogger logger;
  CallTrace().clear();

  EXPECT_EQ(GetParam().accepted, logger.Log(u"abc"));
  EXPECT_EQ(GetParam().accepted, logger.Log(u"abc"));

  Lines once = {CallLine("GetProcAddress", kFakeLibrary, "Logger_LogMessage_utf16")};
  if (GetParam().called) once.push_back(CallLine("Logger_LogMessage_utf16", L"abc"));
  Lines calls = once;
  calls.insert(calls.end(), once.begin(), once.end());
  EXPECT_EQ(calls, CallTrace());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LoggerLayerExport,
    ::testing::Values(
        ExportCase{"Accepted", {}, true, true},
        ExportCase{"RefusedWithZero", {true, ERROR_SUCCESS, ERROR_SUCCESS, true, 0}, false, true},
        ExportCase{"RefusedWithMinusOne", {true, ERROR_SUCCESS, ERROR_SUCCESS, true, -1}, false, true},
        ExportCase{"NoSuchExport", {true, ERROR_SUCCESS, ERROR_SUCCESS, false}, false, false}),
    CaseName());

TEST_F(LoggerLayer, WithoutALibraryNothingIsLookedUpOrFreed) {
  script.search_error = ERROR_MOD_NOT_FOUND;
  {
    CLogger logger;
    CallTrace().clear();
    EXPECT_FALSE(logger.Log(u"abc"));
  }
  EXPECT_EQ(Lines{}, CallTrace());
}

}  // namespace

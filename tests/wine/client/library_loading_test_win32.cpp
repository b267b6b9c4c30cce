// How the client finds its logging library: by bare file name only, from its
// own folder or the system's, and, where the system lacks the search flags
// for that, by the full path beside the executable.
#include "client/win32/library_loading_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "client/win32/module_file_name_win32.h"
#include "fake_records.h"
#include "tests/wine/support/files_win32.h"
#include "tests/wine/support/folders_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

namespace {

constexpr wchar_t kTestLibrary[] = L"vq_fake_logger_accepts.dll";
constexpr char16_t kTestLibrary16[] = u"vq_fake_logger_accepts.dll";

std::wstring FileNameOf(HMODULE module) {
  const std::u16string name = ReadModuleFileName(module);
  return std::wstring(name.begin(), name.end());
}

// Holds a library loaded by the test, freed at the end of the scope.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(HMODULE module) : module_(module) {}
  ~LoadedLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

// Restores the current directory at the end of the scope.
class CurrentDirectoryScope {
 public:
  explicit CurrentDirectoryScope(const std::wstring& directory) {
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    previous_ = previous;
    SetCurrentDirectoryW(directory.c_str());
  }
  ~CurrentDirectoryScope() { SetCurrentDirectoryW(previous_.c_str()); }
  CurrentDirectoryScope(const CurrentDirectoryScope&) = delete;
  CurrentDirectoryScope& operator=(const CurrentDirectoryScope&) = delete;

 private:
  std::wstring previous_;
};

// CWDIllegalInDllSearch's value that takes the current directory out of the
// DLL search whatever it is.
constexpr DWORD kCwdNeverSearched = 0xFFFFFFFF;

// The CWDIllegalInDllSearch setting that applies to this program: its own
// under Image File Execution Options, else the machine's; 0 when neither
// is set.
DWORD CwdIllegalInDllSearch() {
  std::wstring program(MAX_PATH, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), MAX_PATH));
  const std::wstring own_key =
      L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\" +
      program.substr(program.find_last_of(L"\\/") + 1);
  for (const std::wstring& key :
       {own_key, std::wstring(L"SYSTEM\\CurrentControlSet\\Control\\Session Manager")}) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), L"CWDIllegalInDllSearch", RRF_RT_REG_DWORD, nullptr,
                     &value, &size) == ERROR_SUCCESS) {
      return value;
    }
  }
  return 0;
}

TEST(LibraryBesideModule, IsTakenByItsFullPathInTheModulesFolder) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kTestLibrary, L"vq_anchor.dll"));
  ASSERT_TRUE(folder.CopyFromBuild(kTestLibrary, L"vq_wanted.dll"));
  const LoadedLibrary anchor(LoadLibraryW(folder.File(L"vq_anchor.dll").c_str()));
  ASSERT_NE(nullptr, anchor.Get());

  const LoadedLibrary wanted(LoadLibraryBesideModule(anchor.Get(), u"vq_wanted.dll"));
  ASSERT_NE(nullptr, wanted.Get());
  EXPECT_EQ(0, _wcsicmp(folder.File(L"vq_wanted.dll").c_str(), FileNameOf(wanted.Get()).c_str()));
}

TEST(LibraryBesideModule, IsNotLookedForElsewhere) {
  TempFolder beside;
  TempFolder current;
  ASSERT_TRUE(beside.CopyFromBuild(kTestLibrary, L"vq_anchor.dll"));
  ASSERT_TRUE(current.CopyFromBuild(kTestLibrary, L"vq_only_in_the_current_directory.dll"));
  const LoadedLibrary anchor(LoadLibraryW(beside.File(L"vq_anchor.dll").c_str()));
  ASSERT_NE(nullptr, anchor.Get());
  const CurrentDirectoryScope in_current(current.Path());

  const LoadedLibrary found(LoadLibraryBesideModule(anchor.Get(), u"vq_only_in_the_current_directory.dll"));
  EXPECT_EQ(nullptr, found.Get());
}

// A module known only by a name without a drive (Wine's "unix\..." for one
// loaded as "\\?\unix\...") has no folder of its own: a library "beside" it
// would be looked up from the current directory, where one could be planted.
TEST(LibraryBesideModule, IsNotTakenBesideAModuleWithoutAnAbsoluteFolder) {
  TempFolder folder;
  TempFolder current;
  ASSERT_TRUE(folder.CopyFromBuild(kTestLibrary, L"vq_anchor.dll"));
  const std::wstring driveless = DrivelessName(folder.Path());
  if (driveless.empty()) GTEST_SKIP() << "needs Wine's names without a drive";
  const LoadedLibrary anchor(LoadLibraryW((driveless + L"vq_anchor.dll").c_str()));
  ASSERT_NE(nullptr, anchor.Get());
  const std::wstring anchor_name = FileNameOf(anchor.Get());
  if (anchor_name.size() < 2 || anchor_name[1] == L':') GTEST_SKIP() << "the module's name has a drive";
  const std::wstring relative = driveless.substr(4);
  ASSERT_TRUE(CreateFolders(current.Path(), relative));
  ASSERT_TRUE(CopyFromBuild(kTestLibrary, current.Path() + relative + L"vq_wanted.dll"));
  const CurrentDirectoryScope in_current(current.Path());

  const LoadedLibrary wanted(LoadLibraryBesideModule(anchor.Get(), u"vq_wanted.dll"));
  EXPECT_EQ(nullptr, wanted.Get());
  EXPECT_FALSE(FileExists(current.Path() + relative + kLoggerLoadsFile)) << "the planted library was loaded";
}

// The fallback takes the current directory out of the DLL search while it
// loads, and then puts back what the process had: the setting is
// process-wide, and the server started later would inherit it.
TEST(LibraryWithoutSearchFlags, PutsTheProcessesDllDirectoryBack) {
  TempFolder chosen;
  ASSERT_TRUE(SetDllDirectoryW(chosen.Path().c_str()));
  {
    const LoadedLibrary loaded(LoadLibraryBesideClientWithoutSearchFlags(kTestLibrary16));
    EXPECT_NE(nullptr, loaded.Get());
  }
  wchar_t now[MAX_PATH + 1] = {};
  GetDllDirectoryW(MAX_PATH + 1, now);
  EXPECT_EQ(chosen.Path(), std::wstring(now));

  // With nothing set, the current directory is searched again afterwards, as
  // by default.
  ASSERT_TRUE(SetDllDirectoryW(nullptr));
  TempFolder current;
  ASSERT_TRUE(current.CopyFromBuild(kTestLibrary, L"vq_only_in_the_current_directory.dll"));
  const CurrentDirectoryScope in_current(current.Path());
  {
    const LoadedLibrary loaded(LoadLibraryBesideClientWithoutSearchFlags(kTestLibrary16));
    EXPECT_NE(nullptr, loaded.Get());
  }
  const LoadedLibrary from_current(LoadLibraryW(L"vq_only_in_the_current_directory.dll"));
  if (CwdIllegalInDllSearch() == kCwdNeverSearched) {
    EXPECT_EQ(nullptr, from_current.Get()) << "CWDIllegalInDllSearch=0xFFFFFFFF takes the current directory "
                                              "out of every search";
  } else {
    // 0, or 1 and 2, which only concern a current directory on WebDAV or
    // on another machine: the local one is searched.
    EXPECT_NE(nullptr, from_current.Get());
  }
}

// True where LoadLibraryExW takes the LOAD_LIBRARY_SEARCH_* flags (Windows 8
// and later, and Windows 7 with the update KB2533623); where it does not, it
// refuses them with ERROR_INVALID_PARAMETER.
bool SystemTakesSearchFlags() {
  const LoadedLibrary probe(LoadLibraryExW(L"kernel32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  return probe.Get() != nullptr || GetLastError() != ERROR_INVALID_PARAMETER;
}

TEST(LibraryFromClientFolder, TakesSystemLibrariesButNotTheCurrentDirectorys) {
  TempFolder current;
  ASSERT_TRUE(current.CopyFromBuild(kTestLibrary, L"vq_only_in_the_current_directory.dll"));
  const CurrentDirectoryScope in_current(current.Path());

  const LoadedLibrary planted(LoadLibraryFromClientFolder(u"vq_only_in_the_current_directory.dll"));
  EXPECT_EQ(nullptr, planted.Get());
  EXPECT_TRUE(ReadLines(current.File(kLoggerLoadsFile)).empty());
  const LoadedLibrary system(LoadLibraryFromClientFolder(u"kernel32.dll"));
  if (SystemTakesSearchFlags()) {
    EXPECT_NE(nullptr, system.Get()) << "LOAD_LIBRARY_SEARCH_SYSTEM32 finds the system's libraries";
  } else {
    // Without the search flags (Windows 7 without KB2533623) the client
    // takes a library only by its full path beside the executable, where
    // no kernel32.dll lies.
    EXPECT_EQ(nullptr, system.Get())
        << "without LOAD_LIBRARY_SEARCH_* flags, only the client's own folder is searched";
  }
}

TEST(LibraryLoading, RefusesAnythingButABareFileName) {
  TempFolder folder;
  ASSERT_TRUE(folder.CopyFromBuild(kTestLibrary, L"vq_anchor.dll"));
  const LoadedLibrary anchor(LoadLibraryW(folder.File(L"vq_anchor.dll").c_str()));
  ASSERT_NE(nullptr, anchor.Get());
  const std::u16string path(folder.Path().begin(), folder.Path().end());
  const std::u16string kNames[] = {u"", path + u"vq_anchor.dll", u".\\vq_anchor.dll", u"./vq_anchor.dll",
                                   u"C:vq_anchor.dll"};
  for (const std::u16string& name : kNames) {
    SCOPED_TRACE(std::string(name.begin(), name.end()));
    const LoadedLibrary beside(LoadLibraryBesideModule(anchor.Get(), name.c_str()));
    EXPECT_EQ(nullptr, beside.Get());
    const LoadedLibrary from_client_folder(LoadLibraryFromClientFolder(name.c_str()));
    EXPECT_EQ(nullptr, from_client_folder.Get());
  }
  EXPECT_EQ(nullptr, LoadLibraryBesideModule(anchor.Get(), nullptr));
  EXPECT_EQ(nullptr, LoadLibraryFromClientFolder(nullptr));
}

}  // namespace

#include "support/module_path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "case_name.h"

namespace {

// Gives a chosen name in place of the system's answer, so that the tests do not depend on where
// they run.
class FixedModuleFile : public ModuleFileSource {
 public:
  explicit FixedModuleFile(std::u16string name) : name_(std::move(name)) {}
  std::u16string ModuleFileName() const override { return name_; }

 private:
  std::u16string name_;
};

struct ModuleCase {
  const char* name;
  std::u16string file_name;
  std::u16string path;
  std::u16string directory;  // empty: refused, nothing may be taken from it
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

// A directory name long enough that a 260-unit buffer would cut the path.
const std::u16string kLongFolder(300, u'd');
const std::u16string kVolume = u"Volume{0b6a2c1e-4f3d-11ec-9e2a-806e6f6e6963}";

class ModulePathTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModulePathTest, GivesSlashedPathAndItsDirectoryOnlyWhenAbsolute) {
  const ModuleCase& c = GetParam();
  const FixedModuleFile source(c.file_name);
  EXPECT_EQ(c.path, GetModulePath(source));
  EXPECT_EQ(c.directory, GetModuleDirectory(source));
  // The same directory must come from the bare name as from a source.
  EXPECT_EQ(c.directory, GetModuleFileDirectory(c.file_name));
}

const ModuleCase kModuleCases[] = {
    {"DrivePath", u"C:\\Tools\\Product\\vqPipeClient.exe", u"C:/Tools/Product/vqPipeClient.exe",
     u"C:/Tools/Product/"},
    {"LongPathPrefix", u"\\\\?\\C:\\Tools\\x.exe", u"C:/Tools/x.exe", u"C:/Tools/"},
    {"LongPathPrefixLowerCaseDrive", u"\\\\?\\d:\\x.exe", u"d:/x.exe", u"d:/"},
    {"Share", u"\\\\server\\share\\bin\\x.exe", u"//server/share/bin/x.exe", u"//server/share/bin/"},
    {"ShareRoot", u"\\\\server\\share\\x.exe", u"//server/share/x.exe", u"//server/share/"},
    {"LongUncPrefix", u"\\\\?\\UNC\\server\\share\\bin\\x.exe", u"//server/share/bin/x.exe",
     u"//server/share/bin/"},
    // Longer than a 260-unit buffer: a cut name would point into another directory.
    {"LongNameKeptWhole", u"\\\\?\\C:\\" + kLongFolder + u"\\vqPipeClient.exe",
     u"C:/" + kLongFolder + u"/vqPipeClient.exe", u"C:/" + kLongFolder + u"/"},
    {"LaterPrefixLeftAlone", u"C:\\a\\\\?\\b\\x.exe", u"C:/a//?/b/x.exe", u"C:/a//?/b/"},
    {"MixedSeparators", u"C:/mixed\\seps/x.exe", u"C:/mixed/seps/x.exe", u"C:/mixed/seps/"},
    // Absolute only with their prefix: kept whole, backslashes and all.
    {"VolumeName", u"\\\\?\\" + kVolume + u"\\Tools\\x.exe", u"\\\\?\\" + kVolume + u"\\Tools\\x.exe",
     u"\\\\?\\" + kVolume + u"\\Tools\\"},
    {"GlobalRootDevice", u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\x.exe",
     u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\x.exe", u"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume3\\"},
    {"UncLookalikeIsADeviceName", u"\\\\?\\UNCx\\y.exe", u"\\\\?\\UNCx\\y.exe", u"\\\\?\\UNCx\\"},
    // Relative: resolved against the caller's current directory, so refused.
    {"DrivelessAsWineGivesIt", u"unix\\tmp\\bin\\x.exe", u"unix/tmp/bin/x.exe", u""},
    {"RootedWithoutDrive", u"\\Tools\\x.exe", u"/Tools/x.exe", u""},
    {"DriveRelative", u"C:Tools\\x.exe", u"C:Tools/x.exe", u""},
    {"PrefixBeforeAFileAlone", u"\\\\?\\x.exe", u"\\\\?\\x.exe", u""},
    {"ServerWithoutShare", u"\\\\?\\UNC\\server\\x.exe", u"//server/x.exe", u""},
    {"NoSeparator", u"x.exe", u"x.exe", u""},
    {"SystemCouldNotSay", u"", u"", u""},
};

INSTANTIATE_TEST_SUITE_P(Names, ModulePathTest, ::testing::ValuesIn(kModuleCases), CaseName());

TEST(ModulePath, LongNameIsKeptWhole) {
  const std::u16string name = u"C:\\" + kLongFolder + u"\\x.exe";
  // Three units for the drive, 300 for the folder and 6 for the file make 309. Without a prefix
  // each separator is exchanged one for one, so the length must not change.
  ASSERT_GT(name.size(), 300u);
  EXPECT_EQ(name.size(), GetModulePath(FixedModuleFile(name)).size());
}

TEST(NormalizeModulePath, PrefixAloneIsKeptOrLeavesTheShareStart) {
  EXPECT_EQ(u"\\\\?\\", NormalizeModulePath(u"\\\\?\\"));
  EXPECT_EQ(u"//", NormalizeModulePath(u"\\\\?\\UNC\\"));
  // Without its last backslash this is no prefix, so its backslashes become slashes.
  EXPECT_EQ(u"//?", NormalizeModulePath(u"\\\\?"));
}

struct DirectoryCase {
  const char* name;
  // A pointer, not a string, so that a row can pass null.
  const char16_t* path;
  std::u16string directory;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class DirectoryPartTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryPartTest, CutsAfterTheLastSeparator) {
  EXPECT_EQ(GetParam().directory, GetDirectoryPart(GetParam().path));
}

// The separator itself stays and nothing is converted: a\b/c gives a\b/ with its backslash. Text
// without a separator has no directory part.
const DirectoryCase kDirectoryCases[] = {
    {"BothSeparatorsCount", u"a\\b/c", u"a\\b/"},
    {"LastIsBackslash", u"a/b\\c", u"a/b\\"},
    {"NoSeparator", u"abc", u""},
    {"SlashAlone", u"/", u"/"},
    {"BackslashAlone", u"\\", u"\\"},
    {"TrailingSeparator", u"dir/", u"dir/"},
    {"Empty", u"", u""},
    {"NoPath", nullptr, u""},
};

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryPartTest, ::testing::ValuesIn(kDirectoryCases), CaseName());

struct AbsoluteCase {
  const char* name;
  std::u16string directory;
  bool absolute;
};

void PrintTo(const AbsoluteCase& c, std::ostream* os) { *os << c.name; }

class AbsoluteDirectoryTest : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsoluteDirectoryTest, StandsOnItsOwnOrNot) {
  EXPECT_EQ(GetParam().absolute, IsAbsoluteDirectory(GetParam().directory));
}

const AbsoluteCase kAbsoluteCases[] = {
    {"DriveRoot", u"C:/", true},
    {"LowerCaseDrive", u"z:/dir/", true},
    {"DriveWithoutSeparator", u"C:", false},
    {"DriveWithBackslash", u"C:\\", false},  // slashes only, as NormalizeModulePath leaves it
    {"DigitIsNoDrive", u"1:/", false},
    {"ShareRoot", u"//server/share/", true},
    {"ServerAlone", u"//server/", false},
    {"EmptyServer", u"///share/", false},
    {"EmptyShare", u"//server//", false},
    {"KeptLongName", u"\\\\?\\Volume{x}\\", true},
    {"PrefixAlone", u"\\\\?\\", false},
    {"PrefixWithEmptyName", u"\\\\?\\\\", false},
    {"Root", u"/", false},
    {"Relative", u"dir/", false},
    {"Empty", u"", false},
};

INSTANTIATE_TEST_SUITE_P(Directories, AbsoluteDirectoryTest, ::testing::ValuesIn(kAbsoluteCases), CaseName());

}  // namespace

#include "support/module_path.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace {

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
  std::u16string directory;
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

// A directory name long enough that a 260-unit buffer would cut the path.
const std::u16string kLongFolder(300, u'd');

class ModulePathTest : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModulePathTest, GivesSlashedPathAndItsDirectory) {
  const ModuleCase& c = GetParam();
  const FixedModuleFile source(c.file_name);
  EXPECT_EQ(c.path, GetModulePath(source));
  EXPECT_EQ(c.directory, GetModuleDirectory(source));
}

const ModuleCase kModuleCases[] = {
    {"DrivePath", u"C:\\Tools\\Product\\vqPipeClient.exe", u"C:/Tools/Product/vqPipeClient.exe",
     u"C:/Tools/Product/"},
    {"LongPathPrefix", u"\\\\?\\C:\\Tools\\x.exe", u"C:/Tools/x.exe", u"C:/Tools/"},
    {"Share", u"\\\\server\\share\\bin\\x.exe", u"//server/share/bin/x.exe", u"//server/share/bin/"},
    {"LongUncPrefix", u"\\\\?\\UNC\\server\\share\\bin\\x.exe", u"//server/share/bin/x.exe",
     u"//server/share/bin/"},
    // Longer than a 260-unit buffer: a cut name would point into another directory.
    {"LongNameKeptWhole", u"\\\\?\\C:\\" + kLongFolder + u"\\vqPipeClient.exe",
     u"C:/" + kLongFolder + u"/vqPipeClient.exe", u"C:/" + kLongFolder + u"/"},
    {"LaterPrefixLeftAlone", u"C:\\a\\\\?\\b\\x.exe", u"C:/a//?/b/x.exe", u"C:/a//?/b/"},
    {"MixedSeparators", u"C:/mixed\\seps/x.exe", u"C:/mixed/seps/x.exe", u"C:/mixed/seps/"},
    {"UncLookalike", u"\\\\?\\UNCx\\y.exe", u"UNCx/y.exe", u"UNCx/"},
    {"NoSeparator", u"x.exe", u"x.exe", u""},
    {"SystemCouldNotSay", u"", u"", u""},
};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Names, ModulePathTest, ::testing::ValuesIn(kModuleCases), CaseName<ModuleCase>);

TEST(ModulePath, LongNameIsKeptWhole) {
  const std::u16string name = u"C:\\" + kLongFolder + u"\\x.exe";
  ASSERT_GT(name.size(), 300u);
  EXPECT_EQ(name.size(), GetModulePath(FixedModuleFile(name)).size());
}

TEST(NormalizeModulePath, PrefixAloneLeavesNothingOrTheShareStart) {
  EXPECT_EQ(u"", NormalizeModulePath(u"\\\\?\\"));
  EXPECT_EQ(u"//", NormalizeModulePath(u"\\\\?\\UNC\\"));
  EXPECT_EQ(u"//?", NormalizeModulePath(u"\\\\?"));
}

struct DirectoryCase {
  const char* name;
  const char16_t* path;
  std::u16string directory;
};

void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.name; }

class DirectoryPartTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryPartTest, CutsAfterTheLastSeparator) {
  EXPECT_EQ(GetParam().directory, GetDirectoryPart(GetParam().path));
}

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

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryPartTest, ::testing::ValuesIn(kDirectoryCases),
                         CaseName<DirectoryCase>);

}  // namespace

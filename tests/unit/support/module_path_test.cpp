#include "support/module_path.h"

#include <gtest/gtest.h>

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
  std::u16string file_name;
  std::u16string path;
  std::u16string directory;
};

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
    {u"C:\\Tools\\Product\\vqPipeClient.exe", u"C:/Tools/Product/vqPipeClient.exe", u"C:/Tools/Product/"},
    {u"\\\\?\\C:\\Tools\\x.exe", u"C:/Tools/x.exe", u"C:/Tools/"},
    {u"\\\\server\\share\\bin\\x.exe", u"//server/share/bin/x.exe", u"//server/share/bin/"},
    {u"\\\\?\\UNC\\server\\share\\bin\\x.exe", u"//server/share/bin/x.exe", u"//server/share/bin/"},
    // Longer than a 260-unit buffer: a cut name would point into another directory.
    {u"\\\\?\\C:\\" + kLongFolder + u"\\vqPipeClient.exe", u"C:/" + kLongFolder + u"/vqPipeClient.exe",
     u"C:/" + kLongFolder + u"/"},
    {u"C:\\a\\\\?\\b\\x.exe", u"C:/a//?/b/x.exe", u"C:/a//?/b/"},  // only a leading prefix is removed
    {u"C:/mixed\\seps/x.exe", u"C:/mixed/seps/x.exe", u"C:/mixed/seps/"},
    {u"\\\\?\\UNCx\\y.exe", u"UNCx/y.exe", u"UNCx/"},
    {u"x.exe", u"x.exe", u""},
    {u"", u"", u""},  // the system could not say
};

INSTANTIATE_TEST_SUITE_P(Names, ModulePathTest, ::testing::ValuesIn(kModuleCases));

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
  const char16_t* path;
  std::u16string directory;
};

class DirectoryPartTest : public ::testing::TestWithParam<DirectoryCase> {};

TEST_P(DirectoryPartTest, CutsAfterTheLastSeparator) {
  EXPECT_EQ(GetParam().directory, GetDirectoryPart(GetParam().path));
}

const DirectoryCase kDirectoryCases[] = {
    {u"a\\b/c", u"a\\b/"}, {u"a/b\\c", u"a/b\\"}, {u"abc", u""}, {u"/", u"/"},
    {u"\\", u"\\"},        {u"dir/", u"dir/"},    {u"", u""},    {nullptr, u""},
};

INSTANTIATE_TEST_SUITE_P(Paths, DirectoryPartTest, ::testing::ValuesIn(kDirectoryCases));

}  // namespace

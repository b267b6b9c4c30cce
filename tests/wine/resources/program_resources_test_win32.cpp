// The package's programs as Windows sees them: their version information read
// through the version API (as Explorer's Details page reads it) and their
// manifest as the loader takes it. A typo in a template or a manifest that the
// loader refuses (a program that Windows would not start) fails here.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct ProgramCase {
  const char* test_name;
  const wchar_t* file_name;
  const wchar_t* internal_name;
  const wchar_t* description;
};

// Failures name the program, not the case's bytes.
void PrintTo(const ProgramCase& program, std::ostream* out) { *out << program.test_name; }

// Every program of the package: {test name, file name, internal name, description}.
const ProgramCase kPrograms[] = {
#include "package_programs.inc"
};

// The programs are built into the same folder as this test.
std::wstring ProgramPath(const wchar_t* file_name) {
  std::wstring path(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  path.resize(length);
  return path.substr(0, path.rfind(L'\\') + 1) + file_name;
}

// The whole version information block of a file; empty when it has none.
std::vector<unsigned char> ReadVersionInfo(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<unsigned char> block(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, block.data())) block.clear();
  return block;
}

// The value at sub_block, or nullptr when the block has none.
const void* QueryValue(const std::vector<unsigned char>& block, const std::wstring& sub_block) {
  void* value = nullptr;
  UINT length = 0;
  if (block.empty() || !VerQueryValueW(block.data(), sub_block.c_str(), &value, &length) || length == 0) {
    return nullptr;
  }
  return value;
}

// A module loaded as resources only, freed at the end of its scope.
class ResourceModule {
 public:
  explicit ResourceModule(const std::wstring& path)
      : module_(LoadLibraryExW(path.c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
  ~ResourceModule() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  ResourceModule(const ResourceModule&) = delete;
  ResourceModule& operator=(const ResourceModule&) = delete;

  HMODULE Get() const { return module_; }

 private:
  HMODULE module_;
};

// The RT_MANIFEST resource 1 of a file as text; empty when there is none.
std::string ReadManifest(const std::wstring& path) {
  const ResourceModule module(path);
  if (module.Get() == nullptr) return {};
  HRSRC resource = FindResourceW(module.Get(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (resource == nullptr) return {};
  HGLOBAL loaded = LoadResource(module.Get(), resource);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  return std::string(static_cast<const char*>(data), SizeofResource(module.Get(), resource));
}

class ProgramResources : public ::testing::TestWithParam<ProgramCase> {
 protected:
  std::wstring Path() const { return ProgramPath(GetParam().file_name); }
};

TEST_P(ProgramResources, FixedVersionIsTheProjectVersion) {
  const std::vector<unsigned char> block = ReadVersionInfo(Path());
  ASSERT_FALSE(block.empty()) << "no version information, error " << GetLastError();
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(QueryValue(block, L"\\"));
  ASSERT_NE(nullptr, fixed);
  EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
  const DWORD expected_ms = MAKELONG(VQ_EXPECTED_VERSION_MINOR, VQ_EXPECTED_VERSION_MAJOR);
  const DWORD expected_ls = MAKELONG(VQ_EXPECTED_VERSION_TWEAK, VQ_EXPECTED_VERSION_PATCH);
  EXPECT_EQ(expected_ms, fixed->dwFileVersionMS);
  EXPECT_EQ(expected_ls, fixed->dwFileVersionLS);
  EXPECT_EQ(expected_ms, fixed->dwProductVersionMS);
  EXPECT_EQ(expected_ls, fixed->dwProductVersionLS);
  EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);
  EXPECT_EQ(static_cast<DWORD>(VOS_NT_WINDOWS32), fixed->dwFileOS);
  EXPECT_EQ(0u, fixed->dwFileFlags & fixed->dwFileFlagsMask)
      << "a release program is no debug or private build";
}

// The strings are looked up the way Explorer does: through the language and
// code page that the translation table names.
TEST_P(ProgramResources, StringsAreFoundThroughTheTranslation) {
  const std::vector<unsigned char> block = ReadVersionInfo(Path());
  ASSERT_FALSE(block.empty()) << "no version information, error " << GetLastError();
  const auto* translation = static_cast<const WORD*>(QueryValue(block, L"\\VarFileInfo\\Translation"));
  ASSERT_NE(nullptr, translation);
  EXPECT_EQ(0x0409, translation[0]) << "US English";
  EXPECT_EQ(1200, translation[1]) << "Unicode";
  wchar_t table[64];
  swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

  const ProgramCase& program = GetParam();
  const struct {
    const wchar_t* key;
    std::wstring expected;
  } kStrings[] = {
      {L"ProductName", L"" VQ_EXPECTED_PRODUCT_NAME}, {L"ProductVersion", L"" VQ_EXPECTED_PRODUCT_VERSION},
      {L"FileVersion", L"" VQ_EXPECTED_FILE_VERSION}, {L"FileDescription", program.description},
      {L"OriginalFilename", program.file_name},       {L"InternalName", program.internal_name},
      {L"CompanyName", L"" VQ_EXPECTED_COMPANY_NAME}, {L"LegalCopyright", L"" VQ_EXPECTED_COPYRIGHT},
  };
  for (const auto& string : kStrings) {
    const auto* value = static_cast<const wchar_t*>(QueryValue(block, table + std::wstring(string.key)));
    if (value == nullptr) {
      ADD_FAILURE() << "no " << testing::PrintToString(std::wstring(string.key));
      continue;
    }
    EXPECT_EQ(string.expected, std::wstring(value)) << testing::PrintToString(std::wstring(string.key));
  }
}

TEST_P(ProgramResources, ManifestAsksForTheInvokersRightsOnTheSupportedSystemsWithLongPaths) {
  const std::string manifest = ReadManifest(Path());
  ASSERT_FALSE(manifest.empty()) << "no RT_MANIFEST resource 1";
  const char* const kRequired[] = {
      "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
      "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
      "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>",  // Windows 8
      "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>",  // Windows 8.1
      "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
      "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
  };
  for (const char* required : kRequired) {
    EXPECT_NE(std::string::npos, manifest.find(required)) << "missing " << required;
  }
}

// The loader builds the program's activation context from this manifest when
// the process starts; a manifest that it refuses keeps the program from
// starting at all.
TEST_P(ProgramResources, LoaderAcceptsTheManifest) {
  const std::wstring path = Path();
  ACTCTXW context{};
  context.cbSize = sizeof(context);
  context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
  context.lpSource = path.c_str();
  context.lpResourceName = MAKEINTRESOURCEW(1);
  HANDLE handle = CreateActCtxW(&context);
  ASSERT_NE(INVALID_HANDLE_VALUE, handle) << "CreateActCtxW error " << GetLastError();
  ReleaseActCtx(handle);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<ProgramCase>& program) {
                           return std::string(program.param.test_name);
                         });

}  // namespace

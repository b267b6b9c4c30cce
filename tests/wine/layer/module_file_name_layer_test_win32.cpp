// How the client reads its own executable's file name: from its instance,
// into a buffer that starts at MAX_PATH units and doubles until the whole
// name fits, up to the longest path Windows allows. Wine cannot start a
// program from a path that long, so only a fake can give such a name.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "fake_calls_win32.h"
#include "platform/win32/client/client_platform_win32.h"

namespace {

// The longest path Windows allows, in UTF-16 units without the terminating zero.
constexpr std::size_t kLongestPathUnits = 32767;

// A file name of exactly units code units: C:\ and then folders of "d".
std::wstring NameOfLength(std::size_t units) {
  std::wstring name = L"C:\\";
  while (name.size() < units) name += (name.size() % 100 == 99) ? L'\\' : L'd';
  return name;
}

// The buffer sizes that the calls are given when each one doubles the last.
Lines CallsWithBuffersUpTo(DWORD last_size) {
  Lines calls;
  for (DWORD size = MAX_PATH; size <= last_size; size *= 2) {
    calls.push_back(CallLine("GetModuleFileNameW", kFakeInstance, Label{"buffer"}, size));
  }
  return calls;
}

class ModuleFileNameLayer : public FakeWin32Test {
 protected:
  Win32ClientPlatform platform_{kFakeInstance};
};

TEST_F(ModuleFileNameLayer, GrowsTheBufferUntilTheWholeNameFits) {
  struct Case {
    const char* name;
    std::size_t units;
    ShortBuffer short_buffer;
    DWORD last_buffer;
  };
  const Case kCases[] = {
      {"a short name", 34, ShortBuffer::kCutAndTerminated, MAX_PATH},
      {"one unit short of the first buffer", MAX_PATH - 1, ShortBuffer::kCutAndTerminated, MAX_PATH},
      {"exactly as long as the first buffer", MAX_PATH, ShortBuffer::kCutAndTerminated, 2 * MAX_PATH},
      {"one unit longer than MAX_PATH", MAX_PATH + 1, ShortBuffer::kCutAndTerminated, 2 * MAX_PATH},
      {"cut without a terminating zero, as older systems do", MAX_PATH + 1, ShortBuffer::kFilledUnterminated,
       2 * MAX_PATH},
      {"a thousand units", 1000, ShortBuffer::kCutAndTerminated, 4 * MAX_PATH},
      {"the longest path Windows allows", kLongestPathUnits, ShortBuffer::kCutAndTerminated, 128 * MAX_PATH},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    CallTrace().clear();
    const std::wstring name = NameOfLength(test.units);
    InstallModuleFileName(name, test.short_buffer);

    const std::u16string read = platform_.ModuleFileName();

    EXPECT_EQ(name, std::wstring(read.begin(), read.end()));
    EXPECT_EQ(CallsWithBuffersUpTo(test.last_buffer), CallTrace());
  }
}

TEST_F(ModuleFileNameLayer, GivesNoNameWhenTheSystemHasNone) {
  struct Case {
    const char* name;
    std::wstring file_name;
    DWORD last_buffer;
  };
  const Case kCases[] = {
      {"the call fails", L"", MAX_PATH},
      // A system that cuts every name is not asked for ever.
      {"the name never fits", NameOfLength(70000), 128 * MAX_PATH},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    CallTrace().clear();
    InstallModuleFileName(test.file_name);

    EXPECT_EQ(u"", platform_.ModuleFileName());
    EXPECT_EQ(CallsWithBuffersUpTo(test.last_buffer), CallTrace());
  }
}

}  // namespace

// How the client reads its own executable's file name: from its instance,
// into a buffer that starts at MAX_PATH units and doubles until the whole
// name fits, up to the longest path Windows allows. Wine cannot start a
// program from a path that long, so only a fake can give such a name.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "case_name.h"
#include "client/win32/client_platform_win32.h"
#include "fake_calls_win32.h"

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

struct NameCase {
  const char* name;
  std::size_t units;  // of the module's file name; 0: the call fails
  ShortBuffer short_buffer;
  bool read;  // the whole name comes back; otherwise an empty text
  DWORD last_buffer;
};

void PrintTo(const NameCase& row, std::ostream* os) { *os << row.name; }

class ModuleFileNameLayerNames : public ModuleFileNameLayer,
                                 public ::testing::WithParamInterface<NameCase> {};

TEST_P(ModuleFileNameLayerNames, GrowTheBufferUntilTheWholeNameFits) {
  const std::wstring name = GetParam().units == 0 ? std::wstring() : NameOfLength(GetParam().units);
  InstallModuleFileName(name, GetParam().short_buffer);

  const std::u16string read = platform_.ModuleFileName();

  EXPECT_EQ(GetParam().read ? name : std::wstring(), std::wstring(read.begin(), read.end()));
  EXPECT_EQ(CallsWithBuffersUpTo(GetParam().last_buffer), CallTrace());
}

constexpr ShortBuffer kCut = ShortBuffer::kCutAndTerminated;

INSTANTIATE_TEST_SUITE_P(
    Names, ModuleFileNameLayerNames,
    ::testing::Values(NameCase{"AShortName", 34, kCut, true, MAX_PATH},
                      NameCase{"OneUnitShortOfTheFirstBuffer", MAX_PATH - 1, kCut, true, MAX_PATH},
                      NameCase{"ExactlyAsLongAsTheFirstBuffer", MAX_PATH, kCut, true, 2 * MAX_PATH},
                      NameCase{"OneUnitLongerThanMaxPath", MAX_PATH + 1, kCut, true, 2 * MAX_PATH},
                      // As Windows XP and Wine cut a name.
                      NameCase{"CutWithoutATerminatingZero", MAX_PATH + 1, ShortBuffer::kFilledUnterminated,
                               true, 2 * MAX_PATH},
                      NameCase{"AThousandUnits", 1000, kCut, true, 4 * MAX_PATH},
                      NameCase{"TheLongestPathWindowsAllows", kLongestPathUnits, kCut, true, 128 * MAX_PATH},
                      NameCase{"TheCallFails", 0, kCut, false, MAX_PATH},
                      // A system that cuts every name is not asked for ever.
                      NameCase{"TheNameNeverFits", 70000, kCut, false, 128 * MAX_PATH}),
    CaseName());

}  // namespace

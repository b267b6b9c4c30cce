// What the layer hands to Windows for a system error's text (a buffer that
// the system allocates, in the language of its usual order, freed once), and
// for the client's pauses, debugger output, error codes and message pages.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

#include "case_name.h"
#include "client/win32/client_platform_win32.h"
#include "fake_calls_win32.h"
#include "platform/win32/unique_handle.h"
#include "protocol/request.h"

namespace {

// With FORMAT_MESSAGE_ALLOCATE_BUFFER, FormatMessageW takes the address of a pointer as its buffer
// and fills in that pointer, so the expected call shows &buffer(null) and a size of 0.
// FORMAT_MESSAGE_IGNORE_INSERTS leaves sequences such as %1 as they are, since no arguments are
// passed.
constexpr DWORD kMessageFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

class SystemMessagesLayer : public FakeWin32Test {
 protected:
  Win32ClientPlatform platform_{kFakeInstance};
};

struct MessageCase {
  const char* name;
  const wchar_t* message;  // null: the system has none
  DWORD code;
};

void PrintTo(const MessageCase& row, std::ostream* os) { *os << row.name; }

class SystemMessagesLayerCodes : public SystemMessagesLayer,
                                 public ::testing::WithParamInterface<MessageCase> {};

TEST_P(SystemMessagesLayerCodes, AskForTheSystemsOwnBufferAndFreeIt) {
  InstallSystemMessage(GetParam().message);
  // Not empty, so that a successful lookup must replace the text and not append to it.
  std::u16string message = u"left over";

  // A text of blanks alone still counts as found; only the row with a null message expects false.
  EXPECT_EQ(GetParam().message != nullptr, platform_.Lookup(GetParam().code, message));

  // Without a message the trace ends here: no buffer was allocated, so LocalFree must not be
  // called.
  Lines calls = {CallLine("FormatMessageW", kMessageFlags, nullptr, GetParam().code, 0,
                          Label{"&buffer(null)"}, 0, nullptr)};
  if (GetParam().message != nullptr) {
    // wchar_t has 16 bits on Windows, so each unit copies straight into a char16_t. The line break
    // at the end must survive: "File not found.\r\n" comes back with both characters.
    const std::wstring wide(GetParam().message);
    EXPECT_EQ(std::u16string(wide.begin(), wide.end()), message);
    calls.push_back(CallLine("LocalFree", Label{"message buffer"}));
  }
  EXPECT_EQ(calls, CallTrace());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SystemMessagesLayerCodes,
    ::testing::Values(MessageCase{"AMessage", L"File not found.\r\n", ERROR_FILE_NOT_FOUND},
                      MessageCase{"AMessageOfBlanksAlone", L" \r\n", ERROR_ACCESS_DENIED},
                      MessageCase{"NoMessageForTheCode", nullptr, 0x20000001}),
    CaseName());

TEST_F(SystemMessagesLayer, PassesPausesAndDebuggerTextThrough) {
  win32.Sleep = [](DWORD milliseconds) { Record("Sleep", milliseconds); };
  win32.OutputDebugStringW = [](LPCWSTR text) { Record("OutputDebugStringW", text); };

  platform_.Sleep(16);
  platform_.DebugOutput(u"Failed to call pipe (-9)");
  platform_.DebugOutput(nullptr);  // nothing to tell: no call

  EXPECT_EQ(Lines({CallLine("Sleep", 16), CallLine("OutputDebugStringW", L"Failed to call pipe (-9)")}),
            CallTrace());
}

TEST_F(SystemMessagesLayer, PagesLargerThanAMessageComeFromTheSystemAndGoBackWhole) {
  static char pages[1];
  NameAddress(pages, "pages");
  client_win32.VirtualAlloc = [](LPVOID address, SIZE_T bytes, DWORD allocation, DWORD protection) -> LPVOID {
    Record("VirtualAlloc", address, bytes, allocation, protection);
    return pages;
  };
  client_win32.VirtualFree = [](LPVOID address, SIZE_T bytes, DWORD free_type) -> BOOL {
    Record("VirtualFree", address, bytes, free_type);
    return TRUE;
  };
  // Larger than the program's own zeroed blocks, which serve a message each.
  constexpr std::size_t kBytes = 4 * kMessageBytes;

  void* allocated = platform_.AllocatePages(kBytes);
  platform_.FreePages(allocated);

  EXPECT_EQ(static_cast<void*>(pages), allocated);
  EXPECT_EQ(Lines({CallLine("VirtualAlloc", nullptr, kBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE),
                   CallLine("VirtualFree", Label{"pages"}, 0, MEM_RELEASE)}),
            CallTrace());
}

TEST_F(SystemMessagesLayer, ClosingAHandleKeepsTheErrorCodeOfTheFailureBeforeIt) {
  {
    // The destructor runs at the end of this block, after SetLastError and before GetLastError, so
    // CloseHandle falls between the two.
    const UniqueHandle pipe(kFakePipe);
    ::SetLastError(ERROR_MORE_DATA);
  }

  EXPECT_EQ(static_cast<DWORD>(ERROR_MORE_DATA), ::GetLastError());
  EXPECT_EQ(Lines({CallLine("CloseHandle", kFakePipe)}), CallTrace());
}

}  // namespace

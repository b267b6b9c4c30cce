/*
 * Fills the global call tables with fakes and turns each call that they record into a line of
 * text. The fixture's constructor saves the tables, clears the trace and makes every entry fail
 * the test, apart from the few it sets again afterwards; the Install functions must therefore run
 * after it, and the destructor puts the saved tables back. Table entries are plain function
 * pointers, so a fake cannot capture anything and reads its answer from the variables of this
 * file. Those keep their values between tests, but are out of reach until the next install.
 */
#include "fake_calls_win32.h"

#include <cstdio>
#include <map>
#include <utility>

namespace {

using AddressNameMap = std::map<const void*, std::string>;

AddressNameMap FakeHandleNames() {
  return {{kFakePipe, "pipe"},
          {kFakeProcess, "process"},
          {kFakeThread, "thread"},
          {kFakeMutex, "mutex"},
          {kFakeInstance, "instance"},
          {kFakeLibrary, "library"},
          {kFakeOwnToken, "own token"},
          {kFakeServerToken, "server token"},
          {kFakeCurrentProcess, "current process"},
          {kOwnUserSid, "own user SID"},
          {kOtherUserSid, "other user SID"},
          {kLocalSystemSid, "LocalSystem SID"},
          {kAdministratorsSid, "Administrators SID"},
          {INVALID_HANDLE_VALUE, "INVALID_HANDLE_VALUE"}};
}

// The fake handles have their names from the start, so that the rows of a
// table of cases, built before any test runs, render them too.
AddressNameMap& AddressNames() {
  static AddressNameMap names = FakeHandleNames();
  return names;
}

// A fake for an entry that the test did not script: it fails the test, says
// which call it was, and fails the call.
template <typename Function, const char* kName>
struct Unexpected;

// A function pointer carries no data, so the entry's name is a template argument and each entry
// gets a function of its own, with the signature taken from the pointer's type.
template <typename Result, typename... Arguments, const char* kName>
struct Unexpected<Result (*)(Arguments...), kName> {
  static Result Call(Arguments...) {
    ADD_FAILURE() << "the layer called " << kName << ", which the test did not script";
    // Recorded before the error code is set, so that nothing done while recording can overwrite
    // the code.
    Record(kName, Label{"unscripted"});
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
};

// Defines one constant for each entry, such as kExitProcessName holding "ExitProcess". They share
// one scope, so a name may stand in only one of the lists.
#define VQ_ENTRY_NAME(name) constexpr char k##name##Name[] = #name;
VQ_WIN32_CALLS(VQ_ENTRY_NAME)
VQ_CLIENT_CALLS(VQ_ENTRY_NAME)
VQ_TERMINATOR_CALLS(VQ_ENTRY_NAME)
VQ_ENTRY_NAME(ExitProcess)
#undef VQ_ENTRY_NAME

BOOL RecordedCloseHandle(HANDLE handle) {
  // The handle is only written down, never passed to Windows.
  Record("CloseHandle", handle);
  ::SetLastError(kErrorLeftByClose);
  return TRUE;
}

struct ModuleFileName {
  std::wstring name;
  ShortBuffer short_buffer = ShortBuffer::kCutAndTerminated;
};
ModuleFileName module_file_name;
// Not a copy: the text must outlive the calls that read it.
const wchar_t* command_line = nullptr;
std::wstring system_message;
// Keeps a null message (the call fails) apart from an empty one (a buffer of length 0).
bool has_system_message = false;

}  // namespace

void InstallModuleFileName(std::wstring file_name, ShortBuffer short_buffer) {
  module_file_name = ModuleFileName{std::move(file_name), short_buffer};
  win32.GetModuleFileNameW = [](HMODULE module, LPWSTR buffer, DWORD size) -> DWORD {
    Record("GetModuleFileNameW", module, Label{"buffer"}, size);
    const std::wstring& name = module_file_name.name;
    if (name.empty()) return FailWith(ERROR_MOD_NOT_FOUND, DWORD{0});
    // size includes room for the terminating zero, so the comparison is strict: 5 units fit in a
    // size of 6, not of 5.
    if (name.size() < size) {
      name.copy(buffer, name.size());
      buffer[name.size()] = L'\0';
      return static_cast<DWORD>(name.size());
    }
    // For "abcdef" and a size of 4, this branch writes "abcd" and leaves the error code alone; the
    // other writes "abc" and a zero and sets the code. Both return 4.
    if (module_file_name.short_buffer == ShortBuffer::kFilledUnterminated) {
      name.copy(buffer, size);
      return size;
    }
    name.copy(buffer, size - 1);
    buffer[size - 1] = L'\0';
    return FailWith(ERROR_INSUFFICIENT_BUFFER, size);
  };
}

void InstallCommandLine(const wchar_t* text) {
  command_line = text;
  win32.GetCommandLineW = []() -> LPWSTR {
    Record("GetCommandLineW");
    return const_cast<LPWSTR>(command_line);
  };
}

void InstallSystemMessage(const wchar_t* message) {
  has_system_message = message != nullptr;
  // A std::wstring must not be assigned from a null pointer.
  system_message = has_system_message ? message : L"";
  win32.FormatMessageW = [](DWORD flags, LPCVOID source, DWORD code, DWORD language, LPWSTR buffer,
                            DWORD size, va_list* arguments) -> DWORD {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer is where the buffer's address goes.
    LPWSTR* allocated = reinterpret_cast<LPWSTR*>(buffer);
    Record("FormatMessageW", flags, source, code, language,
           Label{*allocated == nullptr ? "&buffer(null)" : "&buffer(not null)"}, size, arguments);
    if (!has_system_message) return FailWith(ERROR_MR_MID_NOT_FOUND, DWORD{0});
    *allocated = system_message.data();
    return static_cast<DWORD>(system_message.size());
  };
  win32.LocalFree = [](HLOCAL memory) -> HLOCAL {
    Record("LocalFree", Label{memory == system_message.data() ? "message buffer" : "other"});
    return nullptr;
  };
}

// Replaces a name that the address already has; the next fixture's constructor drops it.
void NameAddress(const void* address, const char* name) { AddressNames()[address] = name; }

std::string Render(const wchar_t* text) {
  if (text == nullptr) return "null";
  std::string rendered = "\"";
  for (const wchar_t* unit = text; *unit != L'\0'; ++unit) {
    if (*unit >= 0x20 && *unit < 0x7F) {
      rendered += static_cast<char>(*unit);
    } else {
      char escaped[16];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(*unit));
      rendered += escaped;
    }
  }
  return rendered + "\"";
}

std::string Render(const char* text) {
  return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\"";
}

std::string Render(const void* address) {
  if (address == nullptr) return "null";
  const auto named = AddressNames().find(address);
  // An unknown address has no fixed value from run to run, so its number would make traces
  // impossible to compare.
  return named != AddressNames().end() ? named->second : std::string("pointer");
}

std::string Render(Label label) { return label.text; }

std::string Render(std::nullptr_t) { return "null"; }

// Callers cast to 32 bits first: -1 shows as 0xffffffff, and 259 as 0x103.
std::string RenderNumber(uint32_t number) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%x", static_cast<unsigned>(number));
  return text;
}

Lines& CallTrace() {
  static Lines trace;
  return trace;
}

// The tables are copied in the initialisers, before the body overwrites them.
FakeWin32Test::FakeWin32Test()
    : real_(win32), real_client_(client_win32), real_terminator_(terminator_win32) {
  CallTrace().clear();
  AddressNames() = FakeHandleNames();
#define VQ_INSTALL_UNEXPECTED(name) win32.name = &Unexpected<decltype(win32.name), k##name##Name>::Call;
  VQ_WIN32_CALLS(VQ_INSTALL_UNEXPECTED)
  VQ_INSTALL_UNEXPECTED(ExitProcess)
#undef VQ_INSTALL_UNEXPECTED
#define VQ_INSTALL_UNEXPECTED(table, name) \
  table.name = &Unexpected<decltype(table.name), k##name##Name>::Call;
#define VQ_INSTALL_UNEXPECTED_CLIENT(name) VQ_INSTALL_UNEXPECTED(client_win32, name)
#define VQ_INSTALL_UNEXPECTED_TERMINATOR(name) VQ_INSTALL_UNEXPECTED(terminator_win32, name)
  VQ_CLIENT_CALLS(VQ_INSTALL_UNEXPECTED_CLIENT)
  VQ_TERMINATOR_CALLS(VQ_INSTALL_UNEXPECTED_TERMINATOR)
#undef VQ_INSTALL_UNEXPECTED_TERMINATOR
#undef VQ_INSTALL_UNEXPECTED_CLIENT
#undef VQ_INSTALL_UNEXPECTED
  win32.GetLastError = real_.GetLastError;
  win32.SetLastError = real_.SetLastError;
  win32.CloseHandle = &RecordedCloseHandle;
  ::SetLastError(ERROR_SUCCESS);
}

FakeWin32Test::~FakeWin32Test() {
  win32 = real_;
  client_win32 = real_client_;
  terminator_win32 = real_terminator_;
}

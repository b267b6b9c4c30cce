// vqLogger.dll, the reference logging library: it appends every text handed
// to Logger_LogMessage_utf16 to vqLogger.log beside the DLL, one entry per
// call: a local time stamp "YYYY-MM-DD HH:MM:SS.mmm", a blank, the text
// unchanged (line feeds inside it stay), then CR LF. The file is UTF-8 without
// a byte order mark; unpaired surrogates are written as U+FFFD.
//
// The DLL is built without the C and C++ run-times (see reference/CMakeLists.txt):
// DllMain is its entry, it imports only kernel32.dll, and so it is small and
// quick to load. Hence no standard library here, no exceptions, no static
// constructors, and no code that the compiler would turn into a call of
// memcpy, memset or a stack probe (no large local arrays).
#include <windows.h>

namespace {

constexpr wchar_t kLogFileName[] = L"vqLogger.log";
constexpr DWORD kLogFileNameLength = sizeof(kLogFileName) / sizeof(kLogFileName[0]) - 1;
constexpr short kAccepted = 1;
constexpr short kNotAccepted = 0;
// The longest time stamp: seven fields of up to five digits (SYSTEMTIME's
// WORDs) and their seven separators.
constexpr SIZE_T kStampRoom = 7 * 5 + 7;

HMODULE this_module = nullptr;

void* Allocate(SIZE_T bytes) { return HeapAlloc(GetProcessHeap(), 0, bytes); }
void Free(void* block) {
  if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
}

// The log file's path, zero-terminated, from Allocate: the DLL's own
// directory and kLogFileName (only kLogFileName when the DLL's path has no
// directory); null when the DLL's path cannot be read or there is no memory.
wchar_t* LogFilePath() {
  DWORD capacity = MAX_PATH;
  for (;;) {
    auto* path = static_cast<wchar_t*>(
        Allocate((static_cast<SIZE_T>(capacity) + kLogFileNameLength + 1) * sizeof(wchar_t)));
    if (path == nullptr) return nullptr;
    const DWORD length = GetModuleFileNameW(this_module, path, capacity);
    if (length == 0) {
      Free(path);
      return nullptr;
    }
    if (length < capacity) {
      DWORD end = length;
      while (end > 0 && path[end - 1] != L'\\' && path[end - 1] != L'/') --end;
      for (DWORD i = 0; i <= kLogFileNameLength; ++i) path[end + i] = kLogFileName[i];
      return path;
    }
    Free(path);  // the name was cut: grow and read again
    if (capacity > 0x7FFF0000u / 2) return nullptr;
    capacity *= 2;
  }
}

// Writes value in decimal with at least width digits (zeros in front) at out;
// returns the position after it.
wchar_t* PutDecimal(wchar_t* out, unsigned value, unsigned width) {
  wchar_t digits[10];
  unsigned count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < width) digits[count++] = L'0';
  while (count > 0) *out++ = digits[--count];
  return out;
}

// The local time as "YYYY-MM-DD HH:MM:SS.mmm " at out (room for kStampRoom units);
// returns the position after the blank.
wchar_t* PutTimeStamp(wchar_t* out) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  out = PutDecimal(out, now.wYear, 4);
  *out++ = L'-';
  out = PutDecimal(out, now.wMonth, 2);
  *out++ = L'-';
  out = PutDecimal(out, now.wDay, 2);
  *out++ = L' ';
  out = PutDecimal(out, now.wHour, 2);
  *out++ = L':';
  out = PutDecimal(out, now.wMinute, 2);
  *out++ = L':';
  out = PutDecimal(out, now.wSecond, 2);
  *out++ = L'.';
  out = PutDecimal(out, now.wMilliseconds, 3);
  *out++ = L' ';
  return out;
}

// Appends bytes with one write, so that entries of processes logging at the
// same time never interleave. False when the file cannot be opened or written.
bool AppendToLog(const char* bytes, DWORD size) {
  wchar_t* const path = LogFilePath();
  if (path == nullptr) return false;
  const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Free(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
  CloseHandle(file);
  return ok;
}

// The entry: time stamp, text and CR LF as UTF-16 in one block, then as UTF-8
// (one conversion, so a surrogate at the text's end meets CR as it did before);
// then appended.
short LogEntry(const wchar_t* text) {
  SIZE_T text_length = 0;
  while (text[text_length] != L'\0') ++text_length;
  if (text_length > 0x3FFFFFF0u) return kNotAccepted;
  const SIZE_T capacity = kStampRoom + text_length + 2;  // the stamp, the text, CR LF
  auto* wide = static_cast<wchar_t*>(Allocate(capacity * sizeof(wchar_t)));
  if (wide == nullptr) return kNotAccepted;
  wchar_t* end = PutTimeStamp(wide);
  for (SIZE_T i = 0; i < text_length; ++i) *end++ = text[i];
  *end++ = L'\r';
  *end++ = L'\n';
  const int length = static_cast<int>(end - wide);

  short result = kNotAccepted;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) {
    result = AppendToLog("", 0) ? kAccepted : kNotAccepted;  // as an empty entry
  } else if (auto* utf8 = static_cast<char*>(Allocate(static_cast<SIZE_T>(bytes)))) {
    WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8, bytes, nullptr, nullptr);
    result = AppendToLog(utf8, static_cast<DWORD>(bytes)) ? kAccepted : kNotAccepted;
    Free(utf8);
  }
  Free(wide);
  return result;
}

}  // namespace

// The DLL's entry point (the linker's -e): there is no run-time start-up code.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    this_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// Returns 1 when the text was written to the log, 0 when text is null or the
// log file cannot be written.
extern "C" __declspec(dllexport) short WINAPI Logger_LogMessage_utf16(const wchar_t* text) {
  if (text == nullptr) return kNotAccepted;
  return LogEntry(text);
}

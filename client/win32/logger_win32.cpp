#include "client/win32/logger_win32.h"

#include <windows.h>

#include <new>

#include "client/win32/client_calls_win32.h"
#include "client/win32/library_loading_win32.h"
#include "client/win32/log_export_call_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_calls.h"

// Owns the loaded library (null when loading failed) and frees it once.
class CLoggerImpl {
 public:
  CLoggerImpl() = default;
  virtual ~CLoggerImpl() {
    if (library_ != nullptr) win32.FreeLibrary(library_);
    library_ = nullptr;
  }
  CLoggerImpl(const CLoggerImpl&) = delete;
  CLoggerImpl& operator=(const CLoggerImpl&) = delete;

  HMODULE Library() const { return library_; }
  void SetLibrary(HMODULE library) { library_ = library; }

 private:
  HMODULE library_ = nullptr;
};

namespace {

constexpr char16_t kDefaultLibraryName[] = u"vqLogger.dll";
// Undecorated: the library exports the WINAPI function without "@4".
constexpr char kLogMessageExport[] = "Logger_LogMessage_utf16";
constexpr short kMessageAccepted = 1;

// A library that cannot be loaded must not bring up the system's error box.
HMODULE LoadLoggingLibrary(const char16_t* file_name) {
  DWORD previous_mode = 0;
  const bool mode_set = client_win32.SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX,
                                                        &previous_mode) != FALSE;
  HMODULE library = LoadLibraryFromClientFolder(file_name);
  if (mode_set) client_win32.SetThreadErrorMode(previous_mode, nullptr);
  return library;
}

}  // namespace

CLogger::CLogger(const char16_t* library_name) : impl_(new (std::nothrow) CLoggerImpl) {
  // Without an owner for it the library is not loaded at all.
  if (impl_ != nullptr) {
    impl_->SetLibrary(LoadLoggingLibrary(library_name != nullptr ? library_name : kDefaultLibraryName));
  }
}

CLogger::~CLogger() = default;

bool CLogger::Log(const char16_t* text) {
  if (impl_ == nullptr || impl_->Library() == nullptr || text == nullptr) return false;
  // Looked up on every call and never kept.
  const FARPROC address = win32.GetProcAddress(impl_->Library(), kLogMessageExport);
  if (address == nullptr) return false;
  // Whatever convention the library used, the stack is put back after the call.
  return CallLogMessageExport(address, AsWide(text)) == kMessageAccepted;
}

#pragma once

#include <memory>

#include "errors/write_log.h"

class CLoggerImpl;

// The binding to the product's logging library. The library is loaded at
// construction, only from the client's own directory (or the system's), and
// released at destruction. Without the library every Log answers false and
// the client works as before; nothing is ever shown.
class CLogger : public LogSink {
 public:
  // library_name: the library's file name; null means "vqLogger.dll".
  explicit CLogger(const char16_t* library_name = nullptr);
  ~CLogger() override;
  CLogger(const CLogger&) = delete;
  CLogger& operator=(const CLogger&) = delete;

  // Hands the text to the library's Logger_LogMessage_utf16. Returns false
  // when no library is loaded, it has no such export, the text is null, or
  // the library answered anything but 1.
  bool Log(const char16_t* text) override;

 private:
  std::unique_ptr<CLoggerImpl> impl_;  // null when it could not be allocated
};

#pragma once

// Names of a server's own that the kit's libraries also use inside, each as
// the libraries define it (the same mangled name): the server's versions do
// something else, which the server checks at its start.
#include <windows.h>

#include <cstdint>

// The server's own request, with an inline member defined in each file that
// uses it.
struct Request {
  int number = 0;
  int Find() const { return number + 1; }
};
int FindInOtherFile(const Request& request);

int32_t ParseReply(const char16_t* reply);
int32_t AsSigned32(uint32_t code) noexcept;

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }
  HANDLE Get() const { return handle_; }
  // Forgets the handle for a mark of its own, without closing it: not what
  // the kit's does.
  void Reset() { handle_ = kForgotten; }
  static inline const HANDLE kForgotten = reinterpret_cast<HANDLE>(44);

 private:
  HANDLE handle_ = nullptr;
};

DWORD WINAPI ServeInstance(void* parameter);
struct LogSink;
bool WriteLog(LogSink* sink, const char16_t* message, const char16_t* prefix);
struct OptionStore {
  int parsed = 0;
};
void ParseCommandLine(OptionStore& store);

class vq_string {
 public:
  vq_string() = default;
  vq_string(const vq_string&) = default;
  vq_string& operator=(const vq_string&) = default;
  virtual ~vq_string();
  int length = 3;
};

// Objects of the same names as the kit's tables of Win32 calls.
extern int win32;
extern int kit_win32;

// 0 when each of the names above is the server's own.
int CheckOwnNames();

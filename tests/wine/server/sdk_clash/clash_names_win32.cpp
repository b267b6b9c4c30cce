/*
 * Gives each clashing function and object a result of its own, so that CheckOwnNames can tell by
 * the values whether a use reached this program's definition or another one.
 */
#include "clash_names_win32.h"

int win32 = 7;
int kit_win32 = 8;

int FindInOtherFile(const Request& request) { return request.Find(); }

int32_t ParseReply(const char16_t*) { return 41; }
int32_t AsSigned32(uint32_t) noexcept { return 42; }
DWORD WINAPI ServeInstance(void*) { return 43; }
bool WriteLog(LogSink*, const char16_t*, const char16_t*) { return false; }
void ParseCommandLine(OptionStore& store) { store.parsed = 44; }
vq_string::~vq_string() = default;

int CheckOwnNames() {
  Request request;
  request.number = 1;
  OptionStore store;
  ParseCommandLine(store);
  const vq_string text;
  UniqueHandle handle(GetCurrentProcess());
  handle.Reset();
  // With number at 1, Find gives 2; Reset must leave kForgotten, and text.length its initial 3.
  const bool own = FindInOtherFile(request) == 2 && ParseReply(u"5") == 41 && AsSigned32(5) == 42 &&
                   ServeInstance(nullptr) == 43 && !WriteLog(nullptr, u"", u"") && store.parsed == 44 &&
                   text.length == 3 && handle.Get() == UniqueHandle::kForgotten && win32 == 7 &&
                   kit_win32 == 8;
  return own ? 0 : 1;
}

#pragma once

#include <windows.h>

#include <new>
#include <utility>

#include "platform/win32/win32_calls.h"

// How the programs end. Their process-wide objects are built before the
// entry, as objects of static storage are, but held so that the run-time
// never destroys them: the entry destroys them itself when its run is over and
// then leaves by ExitProcess at once. Returning from the entry instead would
// first take the run-time's exit path (its exit handlers, its streams' flush
// and close, its own state), none of which these programs need, and that path
// costs more than the whole of the programs' own ending.

// Holds one process-wide object: constructed with the holder, destroyed only
// by Destroy. The holder's own destructor does nothing, so no exit handler is
// registered for it.
template <typename Object>
class HeldUntilExit {
 public:
  template <typename... Arguments>
  explicit HeldUntilExit(Arguments&&... arguments) {
    new (storage_) Object(std::forward<Arguments>(arguments)...);
  }
  ~HeldUntilExit() = default;
  HeldUntilExit(const HeldUntilExit&) = delete;
  HeldUntilExit& operator=(const HeldUntilExit&) = delete;

  Object& Get() { return *std::launder(reinterpret_cast<Object*>(storage_)); }
  // Destroys the object; called once, as the last step before EndProcess.
  void Destroy() { Get().~Object(); }

 private:
  alignas(Object) unsigned char storage_[sizeof(Object)];
};

// Ends the process with exit_code, the same 32 bits read unsigned (-7 leaves
// as 4294967289), as a return from the entry would. DLLs still loaded get
// their detach calls, as with any ExitProcess. Returns exit_code only when a
// test has swapped the call for one that returns.
inline int EndProcess(int exit_code) {
  win32.ExitProcess(static_cast<UINT>(exit_code));
  return exit_code;
}

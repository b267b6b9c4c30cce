#pragma once

#include <windows.h>

// How a table of Win32 calls is made. A table holds the real functions from
// the first instruction on (it is initialised at compile time, so the
// process-wide objects that run before the entry may use it), and a test
// swaps entries to record what the code hands to Windows, or to fail a call
// in a way that only some Windows would. The code calls through the table
// only: table.CreateFileW(...), never CreateFileW(...).
//
// A table is a struct whose members are VQ_WIN32_CALL_ENTRY(name), one for
// each function, usually listed in a macro of the table's own. Each entry has
// the function's own parameters and result, with the compiler's default
// calling convention, so that a test may assign a lambda without captures to
// it.

namespace win32_calls_detail {

// The entry for a system function: the same parameters and result, with the
// default calling convention. A function declaration, used unevaluated, and
// not a template's argument: on x86_64, where WINAPI names no convention of
// its own, GCC would warn that a template argument drops its attribute.
template <typename Result, typename... Arguments>
auto EntryOf(Result(WINAPI*)(Arguments...)) -> Result (*)(Arguments...);

}  // namespace win32_calls_detail

// Each entry starts as a lambda that calls the system function through the
// import table. Its address is a link-time constant; the imported function's
// own is not one for every compiler (clang and Visual C++ read it from the
// import table at run time), which would make the table wait for dynamic
// initialisation.
#define VQ_WIN32_CALL_ENTRY(name)                                               \
  decltype(win32_calls_detail::EntryOf(&::name)) name = [](auto... arguments) { \
    return ::name(arguments...);                                                \
  };

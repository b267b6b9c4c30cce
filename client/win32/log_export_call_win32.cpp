#include "client/win32/log_export_call_win32.h"

#if defined(__i386__) && (defined(__GNUC__) || defined(__clang__))

// An ordinary __cdecl function to its caller, so the compiler keeps nothing
// in the registers the callee may change. It keeps its own stack pointer in
// ebp, which both conventions preserve, and takes the stack back from there
// after the call, whether the export removed its argument or not.
extern "C" short CallWithStackRestored(FARPROC address,
                                       const wchar_t* text) __asm__("vq_call_with_stack_restored");

__asm__(
    ".text\n"
    ".p2align 4\n"
    "vq_call_with_stack_restored:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl 12(%ebp)\n"  // text: the export's one argument
    "  call *8(%ebp)\n"   // address
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");

short CallLogMessageExport(FARPROC address, const wchar_t* text) {
  return CallWithStackRestored(address, text);
}

#else

short CallLogMessageExport(FARPROC address, const wchar_t* text) {
  using LogMessageFunction = short(WINAPI*)(const wchar_t* text);
  // Through the generic function pointer type, which converts to any other without a warning.
  const auto log_message = reinterpret_cast<LogMessageFunction>(reinterpret_cast<void (*)()>(address));
  return log_message(text);
}

#endif

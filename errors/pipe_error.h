#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The system's result codes. They cross the pipe in the server's reply and
// leave the client as its exit code, so the numbers are fixed.
inline constexpr int32_t kResultNoError = 0;
inline constexpr int32_t kResultServerStarted = 1;
inline constexpr int32_t kErrorUnclassified = -1;
inline constexpr int32_t kErrorFatal = -2;
inline constexpr int32_t kErrorPipeNameEmpty = -7;
inline constexpr int32_t kErrorPipeParameterTooLong = -8;
inline constexpr int32_t kErrorFailedToCallPipe = -9;
inline constexpr int32_t kErrorFailedToStartApplication = -10;
inline constexpr int32_t kErrorFailedToConnectToPipe = -11;
inline constexpr int32_t kErrorFailedToReadPipe = -12;
inline constexpr int32_t kErrorFailedToWritePipe = -13;
inline constexpr int32_t kErrorUncaughtException = -10000;

// The codes of the client's own failures. A server may reply with them too.
inline constexpr int32_t kClientFailureCodes[] = {kErrorUnclassified, kErrorPipeNameEmpty,
                                                  kErrorPipeParameterTooLong, kErrorFailedToCallPipe,
                                                  kErrorFailedToStartApplication};

// One row of the error table: a code and its message, which begins with a
// line feed.
struct ErrorRow {
  int32_t code;
  const char16_t* message;
};

// The rows of the error table, in its order, for whatever lists the codes
// (the generated header and JSON of the package). A code without a row
// renders as kUnknownErrorMessage.
struct ErrorRows {
  const ErrorRow* first;
  std::size_t count;
  const ErrorRow* begin() const { return first; }
  const ErrorRow* end() const { return first + count; }
};
ErrorRows ErrorTableRows();
inline constexpr char16_t kUnknownErrorMessage[] = u"\nUnknown error";

// Owns the table of error codes and their one-line messages.
class vqPipeError {
 public:
  virtual ~vqPipeError() = default;

  // Renders code as its message (each begins with a line feed) followed by
  // " (%d)." into shared_text, the process-wide text that its owner passes
  // in, and returns its characters, valid until the next call. A code without
  // a row renders as "\nUnknown error". Throws only std::bad_alloc.
  static const char16_t* message(int32_t code, std::u16string& shared_text);
};

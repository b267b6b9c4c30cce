#pragma once

// Where log texts go: the product's logging library in the client, a recorder
// in tests.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Hands over a finished, zero-terminated text; true when it was accepted.
  virtual bool Log(const char16_t* text) = 0;
};

// Composes prefix + ": \"" + message + "\"" (or the message alone when the
// prefix is empty; null counts as empty) and hands it to the sink (null
// drops the text). Returns false, calling nothing, when the composed text is empty or
// could not be composed for want of memory (a part of it was lost, so it is
// dropped rather than logged incomplete, and the failure is not reported again
// from within); otherwise true, whatever the sink answered.
bool WriteLog(LogSink* sink, const char16_t* message, const char16_t* prefix);

// An out-of-memory handler for the support library (InstallOutOfMemoryHandler
// in support/out_of_memory.h): logs the message alone, without a prefix, to
// the LogSink that the context points at (null: dropped).
void LogOutOfMemory(void* context, const char16_t* message);

#include "errors/write_log.h"

#include "support/vq_string.h"

namespace {

// vq_string reports its own allocation failures to the log (through the
// handler that the client installs, LogOutOfMemory), and WriteLog composes
// with vq_string. While a text is being composed, a report arriving
// from within is not composed in turn: it only marks the outer text as
// broken, and the outer text is dropped, since a string that failed is
// cleared and whatever was composed after it is incomplete.
struct CompositionState {
  bool composing = false;
  bool failed = false;
};

// A plain static, not thread_local: the programs compose log texts on one
// thread, and MinGW's emulated thread-local storage allocates on first use and
// aborts when that fails, which is exactly when the first report comes.
CompositionState composition;

class CompositionScope {
 public:
  CompositionScope() {
    composition.composing = true;
    composition.failed = false;
  }
  ~CompositionScope() { composition.composing = false; }
  CompositionScope(const CompositionScope&) = delete;
  CompositionScope& operator=(const CompositionScope&) = delete;

  bool Failed() const { return composition.failed; }
};

constexpr char16_t kPrefixSeparator[] = u": \"";
constexpr char16_t kMessageEnd[] = u"\"";

}  // namespace

bool WriteLog(LogSink* sink, const char16_t* message, const char16_t* prefix) {
  if (composition.composing) {
    composition.failed = true;
    return false;
  }
  CompositionScope scope;
  vq_string text(message);
  const vq_string leading(prefix);
  if (!leading.is_empty()) {
    vq_string line(leading);
    line.add(kPrefixSeparator);
    line.add(text.get());
    line.add(kMessageEnd);
    text.set(line);
  }
  if (scope.Failed() || text.is_empty()) return false;
  if (sink != nullptr) sink->Log(text.get());
  return true;
}

void LogOutOfMemory(void* context, const char16_t* message) {
  WriteLog(static_cast<LogSink*>(context), message, nullptr);
}

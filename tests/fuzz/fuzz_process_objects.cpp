// The process-wide objects that each program defines for itself, as the fuzz
// targets need them: an option store, the error table's message text, and a
// log sink that keeps what it is given.
#include "fuzz_process_objects.h"

#include "errors/pipe_error.h"
#include "errors/write_log.h"
#include "options/option_store.h"

namespace {

class CollectingLogSink : public LogSink {
 public:
  bool Log(const char16_t* text) override {
    FuzzLogTexts().emplace_back(text);
    return true;
  }
};

}  // namespace

std::vector<std::u16string>& FuzzLogTexts() {
  static std::vector<std::u16string> texts;
  return texts;
}

OptionStore& ProcessOptionStore() {
  static OptionStore store;
  return store;
}

std::u16string& ErrorMessageText() {
  static std::u16string text;
  return text;
}

LogSink* ProcessLogSink() {
  static CollectingLogSink sink;
  return &sink;
}

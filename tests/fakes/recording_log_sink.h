#pragma once

#include <string>
#include <vector>

#include "errors/write_log.h"

// Records every text handed to it and answers with a scripted result.
class RecordingLogSink : public LogSink {
 public:
  bool Log(const char16_t* text) override {
    texts.emplace_back(text);
    return answer;
  }
  std::vector<std::u16string> texts;
  bool answer = true;
};

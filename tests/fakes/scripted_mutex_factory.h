#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "support/system_mutex.h"

// Records every call made on the mutexes it creates, in order ("create
// <name>", "wait <ms>", "release", "close"), and answers from scripts: waits
// end signaled and releases succeed unless told otherwise. A refused
// creation and a wait that does not end owned give last_error as the
// system's code.
class ScriptedMutexFactory : public MutexFactory {
 public:
  MutexOpenResult CreateNamedMutex(const char16_t* name) override {
    calls.push_back(u"create " + (name == nullptr ? std::u16string(u"<null>") : std::u16string(name)));
    if (refuse_creation) return {nullptr, last_error};
    return {std::make_unique<Mutex>(*this), 0};
  }

  std::deque<WaitOutcome> waits;
  std::deque<bool> releases;
  bool refuse_creation = false;
  uint32_t last_error = 0;  // the code of a refused creation, and of a wait that does not end owned
  std::vector<std::u16string> calls;

 private:
  class Mutex : public SystemMutex {
   public:
    explicit Mutex(ScriptedMutexFactory& factory) : factory_(factory) {}
    // A copy would record a second close.
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    ~Mutex() override { factory_.calls.push_back(u"close"); }
    MutexWaitResult Wait(uint32_t timeout_ms) override {
      factory_.calls.push_back(u"wait " + Number(timeout_ms));
      const WaitOutcome outcome = Next(factory_.waits, WaitOutcome::kSignaled);
      const bool owned = outcome == WaitOutcome::kSignaled || outcome == WaitOutcome::kAbandoned;
      return {outcome, owned ? 0 : factory_.last_error};
    }
    bool Release() override {
      factory_.calls.push_back(u"release");
      return Next(factory_.releases, true);
    }

   private:
    template <typename T>
    static T Next(std::deque<T>& script, T otherwise) {
      if (script.empty()) return otherwise;
      const T next = script.front();
      script.pop_front();
      return next;
    }
    static std::u16string Number(uint32_t value) {
      const std::string digits = std::to_string(value);
      return std::u16string(digits.begin(), digits.end());
    }
    ScriptedMutexFactory& factory_;
  };
};

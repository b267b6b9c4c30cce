#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "checker/check_report.h"
#include "checker/end_advice.h"
#include "checker/exchange.h"

// What the judging tests give a judge (records as the checker's Windows half
// makes them) and what they expect of the lines it reports.

inline Exchange ReplyOf(const std::u16string& reply) {
  Exchange exchange;
  exchange.end = ExchangeEnd::kReplied;
  exchange.reply = reply;
  return exchange;
}
inline Exchange Ending(ExchangeEnd end, uint32_t error = 0, uint64_t connected_ms = 0) {
  Exchange exchange;
  exchange.end = end;
  exchange.error = error;
  exchange.connected_ms = connected_ms;
  return exchange;
}
inline ProcessEnd Ended(uint32_t code, uint64_t after_ms) { return {true, code, after_ms}; }
inline ProcessEnd Running(uint64_t after_ms) { return {false, 0, after_ms}; }

struct Line {
  const char* outcome;  // "ok", "FAIL" or "skip"
  const char* rule;
  const char* says;  // a part of the line after the rule
};

// A report that keeps the lines it prints.
class KeptReport {
 public:
  CheckReport& Report() { return report_; }
  // Each printed line begins with its line's outcome and rule, and says
  // what it should; no more lines and no fewer.
  void Expect(const std::vector<Line>& lines) const {
    ASSERT_EQ(lines.size(), printed_.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string start =
          (std::string(lines[i].outcome) + "      ").substr(0, 6) + lines[i].rule + ": ";
      EXPECT_EQ(0u, printed_[i].rfind(start, 0)) << printed_[i];
      EXPECT_NE(std::string::npos, printed_[i].find(lines[i].says)) << printed_[i];
    }
  }

 private:
  std::vector<std::string> printed_;
  CheckReport report_{[this](const std::string& line) { printed_.push_back(line); }};
};

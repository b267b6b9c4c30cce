#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "case_name.h"
#include "client/client_run.h"
#include "fake_client_platform.h"
#include "options/option_store.h"
#include "recording_log_sink.h"
#include "support/allocation.h"
#include "support/out_of_memory.h"

// The units of a UTF-16 little-endian byte sequence.
inline std::u16string UnitsOf(const std::vector<uint8_t>& bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  }
  return units;
}

// Every client test starts from an empty process: no options, no diagnostic,
// an empty log, normal allocation. At the end the fake must have been used as
// scripted, no mutex may be left open or owned and every page given back.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAllocationFailurePredicate(nullptr);
    // As the client's entry does: the strings' reports go to the log.
    InstallOutOfMemoryHandler(&LogOutOfMemory, &log_);
  }
  void TearDown() override {
    SetAllocationFailurePredicate(nullptr);
    InstallOutOfMemoryHandler(nullptr, nullptr);
    EXPECT_EQ(0, fake_.UnscriptedCalls()) << "a pipe call came that the test did not script";
    EXPECT_EQ(0, fake_.OpenMutexes()) << "a mutex was left open";
    EXPECT_TRUE(fake_.OwnedMutexes().empty()) << "a mutex was left owned";
    EXPECT_EQ(0, fake_.OpenPageBlocks()) << "pages were not given back";
  }

  // Fills the options as the parser would: the program path first, then the
  // given tokens as typed.
  void SetCommandLine(std::initializer_list<std::u16string> tokens) {
    options_.Clear();
    options_.Append(u"C:\\Tools\\Product\\vqPipeClient.exe");
    for (const std::u16string& token : tokens) options_.Append(token);
  }

  // The process-wide objects as the client's entry hands them to a run, with
  // the test's log or none.
  ClientProcess Process() { return Process(&log_); }
  ClientProcess Process(LogSink* log) { return ClientProcess{diagnostic_, options_, error_message_, log}; }

  std::u16string diagnostic_;
  OptionStore options_;
  std::u16string error_message_;
  FakeClientPlatform fake_;
  RecordingLogSink log_;
};

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "client/run_diagnostic.h"
#include "fake_client_platform.h"
#include "options/option_store.h"
#include "recording_log_sink.h"
#include "support/allocation.h"

// Fills the process-wide store as the parser would: the program path first,
// then the given tokens as typed.
inline void SetCommandLine(std::initializer_list<std::u16string> options) {
  OptionStore& store = ProcessOptionStore();
  store.Clear();
  store.Append(u"C:\\Tools\\Product\\vqPipeClient.exe");
  for (const std::u16string& option : options) store.Append(option);
}

// The units of a UTF-16 little-endian byte sequence.
inline std::u16string UnitsOf(const std::vector<uint8_t>& bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  }
  return units;
}

// Names the cases of a parameterized test by their name field.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
    return row.param.name;
  }
};

// Every client test starts from an empty process: no options, no diagnostic,
// no log sink, normal allocation. At the end the fake must have been used as
// scripted, no mutex may be left open or owned and every page given back.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProcessOptionStore().Clear();
    RunDiagnosticText().clear();
    SetTestLogSink(&log_);
    SetAllocationFailurePredicate(nullptr);
  }
  void TearDown() override {
    SetAllocationFailurePredicate(nullptr);
    SetTestLogSink(nullptr);
    ProcessOptionStore().Clear();
    EXPECT_EQ(0, fake_.UnscriptedCalls()) << "a pipe call came that the test did not script";
    EXPECT_EQ(0, fake_.OpenMutexes()) << "a mutex was left open";
    EXPECT_TRUE(fake_.OwnedMutexes().empty()) << "a mutex was left owned";
    EXPECT_EQ(0, fake_.OpenPageBlocks()) << "pages were not given back";
  }

  FakeClientPlatform fake_;
  RecordingLogSink log_;
};

// The figures that the load tool prints for the time per call: a wrong
// rank would make a server look faster or slower than it is.
#include "reference/run/call_times.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<double> OneTo(int n) {
  std::vector<double> values(static_cast<std::size_t>(n));
  std::iota(values.begin(), values.end(), 1.0);
  return values;
}

struct TimesCase {
  const char* name;
  std::vector<double> times;
  double median;
  double p95;
  double p99;
  double slowest;
};

void PrintTo(const TimesCase& row, std::ostream* os) { *os << row.name; }

class CallTimesTest : public testing::TestWithParam<TimesCase> {};

TEST_P(CallTimesTest, GivesTheMedianThePercentilesByNearestRankAndTheSlowest) {
  const CallTimes summary = SummarizeCallTimes(GetParam().times);
  EXPECT_EQ(GetParam().times.size(), summary.calls);
  EXPECT_DOUBLE_EQ(GetParam().median, summary.median);
  EXPECT_DOUBLE_EQ(GetParam().p95, summary.p95);
  EXPECT_DOUBLE_EQ(GetParam().p99, summary.p99);
  EXPECT_DOUBLE_EQ(GetParam().slowest, summary.slowest);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, CallTimesTest, testing::Values(
    //       name                         times               median p95  p99  slowest
    TimesCase{"None",                     {},                 0,     0,   0,   0},
    TimesCase{"One",                      {7.5},              7.5,   7.5, 7.5, 7.5},
    TimesCase{"ThreeUnsorted",            {3, 1, 2},          2,     3,   3,   3},
    TimesCase{"EvenAveragesTheMiddlePair", {4, 1, 3, 2},      2.5,   4,   4,   4},
    TimesCase{"Twenty",                   OneTo(20),          10.5,  19,  20,  20},
    TimesCase{"Hundred",                  OneTo(100),         50.5,  95,  99,  100},
    TimesCase{"HundredAndOneRoundsUp",    OneTo(101),         51,    96,  100, 101},
    TimesCase{"TwoHundred",               OneTo(200),         100.5, 190, 198, 200}),
    [](const testing::TestParamInfo<TimesCase>& row) { return row.param.name; });
// clang-format on

TEST(NearestRank, TakesTheSmallestValueThatCoversThePercentAndNothingForNoSamples) {
  EXPECT_DOUBLE_EQ(0, NearestRank({}, 50));
  EXPECT_DOUBLE_EQ(1, NearestRank({1, 2, 3, 4}, 25));
  EXPECT_DOUBLE_EQ(2, NearestRank({1, 2, 3, 4}, 25.1));
  EXPECT_DOUBLE_EQ(4, NearestRank({1, 2, 3, 4}, 100));
}

}  // namespace

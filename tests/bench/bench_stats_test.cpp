// The arithmetic behind the printed figures: a wrong median, percentile or
// pause bound would make every benchmark report mislead without failing.
#include "bench/bench_stats.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

std::vector<double> OneTo(int n) {
  std::vector<double> values(static_cast<std::size_t>(n));
  std::iota(values.begin(), values.end(), 1.0);
  return values;
}

struct SummaryCase {
  const char* name;
  std::vector<double> samples;
  double median;
  double p90;
};

class SummarizeTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(SummarizeTest, GivesMedianAndNearestRankP90) {
  const RunSummary summary = Summarize(GetParam().samples);
  EXPECT_EQ(GetParam().samples.size(), summary.runs);
  EXPECT_DOUBLE_EQ(GetParam().median, summary.median);
  EXPECT_DOUBLE_EQ(GetParam().p90, summary.p90);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SummarizeTest,
    testing::Values(SummaryCase{"One", {7.5}, 7.5, 7.5}, SummaryCase{"OddUnsorted", {9, 1, 5}, 5, 9},
                    SummaryCase{"EvenAveragesTheMiddlePair", {4, 1, 3, 2}, 2.5, 4},
                    SummaryCase{"Ten", OneTo(10), 5.5, 9}, SummaryCase{"Thirty", OneTo(30), 15.5, 27},
                    SummaryCase{"ThirtyOneRoundsTheRankUp", OneTo(31), 16, 28}),
    [](const testing::TestParamInfo<SummaryCase>& case_info) { return case_info.param.name; });

TEST(Summarize, KeepsTheExtremes) {
  const RunSummary summary = Summarize({3, -1, 8, 2});
  EXPECT_DOUBLE_EQ(-1, summary.min);
  EXPECT_DOUBLE_EQ(8, summary.max);
}

TEST(Summarize, GivesTheQuartilesAndTenthPercentileByNearestRank) {
  const RunSummary summary = Summarize(OneTo(20));
  EXPECT_DOUBLE_EQ(2, summary.p10);
  EXPECT_DOUBLE_EQ(5, summary.p25);
  EXPECT_DOUBLE_EQ(15, summary.p75);
}

TEST(PairRatios, DividesAlignedRunsAndSkipsPairsWithAFailedRun) {
  EXPECT_EQ((std::vector<double>{2, 0.5}), PairRatios({4, -1, 1, 9}, {2, 3, 2, 0}));
  EXPECT_EQ((std::vector<double>{1.5}), PairRatios({3, 5}, {2}));
}

TEST(Summarize, NoSamplesGiveZeros) {
  const RunSummary summary = Summarize({});
  EXPECT_EQ(0u, summary.runs);
  EXPECT_DOUBLE_EQ(0, summary.median);
  EXPECT_DOUBLE_EQ(0, summary.p90);
}

TEST(ServerStartPauses, DoubleUpTo512AndSumTo8176) {
  const std::vector<uint32_t> pauses = ServerStartPauses();
  ASSERT_EQ(20u, pauses.size());
  EXPECT_EQ((std::vector<uint32_t>{16, 32, 64, 128, 256, 512, 512}),
            std::vector<uint32_t>(pauses.begin(), pauses.begin() + 7));
  EXPECT_EQ(512u, pauses.back());
  EXPECT_EQ(8176u, std::accumulate(pauses.begin(), pauses.end(), 0u));
}

struct BoundCase {
  uint32_t delay_ms;
  uint32_t call_at_ms;
};

class PauseBoundTest : public testing::TestWithParam<BoundCase> {};

TEST_P(PauseBoundTest, IsTheFirstCallTimeAtOrAfterTheDelay) {
  EXPECT_EQ(std::optional<uint32_t>(GetParam().call_at_ms), FirstPauseSumReaching(GetParam().delay_ms));
}

// Calls come 0, 16, 48, 112, 240, 496, 1008, 1520, ... ms after the start; the
// twentieth and last at 7664.
INSTANTIATE_TEST_SUITE_P(Delays, PauseBoundTest,
                         testing::Values(BoundCase{0, 0}, BoundCase{1, 16}, BoundCase{16, 16},
                                         BoundCase{17, 48}, BoundCase{100, 112}, BoundCase{240, 240},
                                         BoundCase{250, 496}, BoundCase{500, 1008}, BoundCase{1000, 1008},
                                         BoundCase{1009, 1520}, BoundCase{7664, 7664}),
                         [](const testing::TestParamInfo<BoundCase>& case_info) {
                           return "Delay" + std::to_string(case_info.param.delay_ms);
                         });

TEST(FirstPauseSumReaching, NoCallAfterTheLastOne) { EXPECT_EQ(std::nullopt, FirstPauseSumReaching(7665)); }

}  // namespace

// The frame-time figures: percentiles by nearest rank over a run, and the line as printed.
#include <gtest/gtest.h>

#include <regex>

#include "platform/frame_stats.h"

using platform::DurationHistogram;
using platform::FrameStats;

TEST(FrameStats, PercentilesAreNearestRankToAHundredthOfAMillisecond) {
  DurationHistogram h;
  EXPECT_EQ(h.percentile(0.5), 0) << "no samples";
  for (int i = 1; i <= 100; ++i) h.add(i * 0.5);  // 0.5, 1.0, ... 50.0 ms
  struct Case {
    double fraction, ms;
  };
  for (const Case& c : {Case{0.5, 25.0}, {0.9, 45.0}, {0.99, 49.5}, {1.0, 50.0}, {0.0, 0.5}})
    EXPECT_NEAR(h.percentile(c.fraction), c.ms, 0.011) << c.fraction;
  EXPECT_DOUBLE_EQ(h.max(), 50.0);
  EXPECT_EQ(h.count(), 100u);
}

TEST(FrameStats, OddSamplesAreKeptInRange) {
  DurationHistogram h;
  h.add(-3);         // a clock that stepped back
  h.add(0.0 / 0.0);  // NaN
  h.add(9000);       // longer than the histogram: still counted, and the maximum stays exact
  EXPECT_EQ(h.count(), 3u);
  EXPECT_DOUBLE_EQ(h.max(), 9000);
  EXPECT_NEAR(h.percentile(0.5), 0.01, 1e-9) << "the bad ones count as nothing";
  EXPECT_NEAR(h.percentile(1.0), DurationHistogram::kBins * DurationHistogram::kStepMs, 1e-9);
}

TEST(FrameStats, LineHasEveryPartWithItsFourFigures) {
  FrameStats s;
  for (int i = 0; i < 10; ++i) s.add(1.0, 4.0, 2.0);
  const std::string l = s.line();
  const std::string four = R"( p50=[0-9]+\.[0-9]{2} p90=[0-9]+\.[0-9]{2} p99=[0-9]+\.[0-9]{2} max=[0-9]+\.[0-9]{2})";
  EXPECT_TRUE(std::regex_match(l, std::regex("frame-stats: frames=10 frame" + four + " update" + four +
                                             " draw" + four + " present" + four)))
      << l;
  EXPECT_NE(l.find("frame p50=7.00"), std::string::npos) << "a frame is the sum of its parts: " << l;
  EXPECT_NE(l.find("draw p50=4.00"), std::string::npos) << l;
}

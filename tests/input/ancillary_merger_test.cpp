#include "input/ancillary_merger.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input/bin_moments.h"

namespace {

// A GPS fix and a water sample every second from t = 100 to 130, the water's temperature stepping from
// 10 to 20 degrees at t = 115 and the fixes' latitude being their arrival time.
AncillaryMerger OneHertz(double lag, double tolerance) {
  AncillaryMerger merger(lag, tolerance);
  for (int t = 100; t <= 130; ++t) {
    merger.AddPosition({static_cast<double>(t), static_cast<double>(t), -t / 2.0});
    merger.AddWater({static_cast<double>(t), t < 115 ? 10.0 : 20.0, 35.0, NAN});
  }
  return merger;
}

TEST(AncillaryMerger, GivesTheNewestSampleAtTheBinsTimeAfterTheLag) {
  const AncillaryMerger merger = OneHertz(5.0, 1.5);
  struct Case {
    double bin;
    bool position;
    double latitude, positionAge;
    bool water;
    double temperature, waterAge;
  };
  const Case cases[] = {
      {110.25, true, 110, 0.25, true, 10, 0.25},  // water passed at 105.25
      {119.5, true, 119, 0.5, true, 10, 0.5},     // water passed at 114.5: before the step
      {120.0, true, 120, 0.0, true, 20, 0.0},     // water passed at 115.0: the step, exactly the lag later
      {100.5, true, 100, 0.5, false, 0, 0},       // water passed at 95.5: nothing yet
      {131.5, true, 130, 1.5, true, 20, 0.5},     // the last fix, as old as the tolerance
      {131.6, false, 0, 0, true, 20, 0.6},        // older than that: missing
      {136.6, false, 0, 0, false, 0, 0},          // the water passed at 131.6, too long after the last sample
      {99.0, false, 0, 0, false, 0, 0},           // before any sample
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bin);
    const MergedValues values = merger.At(c.bin);
    EXPECT_EQ(values.position, c.position);
    if (c.position) {
      EXPECT_EQ(values.fix.latitude, c.latitude);
      EXPECT_NEAR(values.positionAge, c.positionAge, 1e-9);
    }
    EXPECT_EQ(values.water, c.water);
    if (c.water) {
      EXPECT_EQ(values.sample.temperature, c.temperature);
      EXPECT_NEAR(values.waterAge, c.waterAge, 1e-9);
    }
  }
}

TEST(AncillaryMerger, AGapInTheFixesGivesMissingValuesForItsBins) {
  AncillaryMerger merger(0.0, 1.5);
  for (int t = 0; t < 10; ++t) merger.AddPosition({static_cast<double>(t), 1.0, 2.0});
  // The GPS is silent from 10 to 19.
  for (int t = 20; t < 25; ++t) merger.AddPosition({static_cast<double>(t), 3.0, 4.0});
  for (double bin = 0.2; bin < 25; bin += 0.25) {
    SCOPED_TRACE(bin);
    const bool expected = bin < 10.5 || bin >= 20.0;
    EXPECT_EQ(merger.At(bin).position, expected);
  }
}

TEST(AncillaryMerger, KeepsBoundedHistoryAndRestartsOnAClockThatWentBack) {
  AncillaryMerger merger(10.0, 2.0);
  for (int t = 0; t < 100000; ++t) merger.AddWater({t * 0.1, 1.0, 2.0, NAN});
  // Lag, tolerance and the margin at 10 samples a second, and no more.
  EXPECT_LT(merger.Kept(), 500u);
  EXPECT_TRUE(merger.At(9999.9).water);
  merger.AddWater({5.0, 7.0, 8.0, NAN});
  EXPECT_EQ(merger.Kept(), 1u);
  WaterSample newest;
  ASSERT_TRUE(merger.NewestWater(&newest));
  EXPECT_EQ(newest.temperature, 7.0);
  EXPECT_FALSE(merger.NewestPosition(nullptr));
}

TEST(AncillaryMerger, NegativeOrNotANumberSettingsCountAsZero) {
  const AncillaryMerger merger(-3.0, NAN);
  EXPECT_EQ(merger.Lag(), 0.0);
  EXPECT_EQ(merger.Tolerance(), 0.0);
}

// Ten bins measured a tenth of a second apart, handed out in one burst with the frame that carried
// them: each gets the fix and the water of its own moment, not the burst's.
TEST(AncillaryMerger, EachBinOfABurstGetsTheSamplesOfItsOwnMoment) {
  const AncillaryMerger merger = OneHertz(5.0, 1.5);
  BinMoments moments;
  for (int i = 0; i < 10; ++i) moments.Add({5000 + 100 * i, 120.0 + 0.001 * i, 1.8e9 + 0.001 * i});
  const std::vector<BinMoments::Bin> bins = moments.Take();
  ASSERT_EQ(bins.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const BinMoments::Bin& bin = bins[i];
    EXPECT_NEAR(bin.clock, 120.009 - 0.1 * (9 - i), 1e-9);
    EXPECT_NEAR(bin.utc - bin.clock, 1.8e9 - 120.0, 1e-6);
    const MergedValues values = merger.At(bin.clock);
    ASSERT_TRUE(values.position && values.water);
    // The fix that arrived last before the bin was measured: 119 for all but the newest.
    EXPECT_EQ(values.fix.latitude, i < 9 ? 119.0 : 120.0);
    // The water passed the thermosalinograph at 114.1 to 115.0: the step at 115 reaches the last bin.
    EXPECT_EQ(values.sample.temperature, i < 9 ? 10.0 : 20.0);
  }
}

}  // namespace

/*
 * Hands bins to a collector and checks the moments that Take gives back. The newest bin of a burst
 * keeps its clock, and the earlier ones are set back from it by the meter's own millisecond
 * column, because bins read together carry nearly equal clocks. Add and DropLast shape the burst;
 * Take corrects it and leaves the collector empty.
 */
#include "input/bin_moments.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Case {
  const char* what;
  std::vector<BinMoments::Bin> handed;  // time (ms), clock and UTC when handed out
  std::vector<double> clocks;           // each bin's own moment
};

TEST(BinMoments, MovesEachBinBackByTheMetersTimeToTheBurstsNewest) {
  // Moments are worked out from the newest bin backwards. The wrap is a step of 200 ms, so 5.01
  // gives 4.81. In the grown burst 22.0 - 1.9 = 20.1 is held at 20.001, and the bin before it
  // counts from that held value: 19.901. The step from 900 to 100 counts as zero, so both bins get
  // 29.904.
  const Case cases[] = {
      {"one bin keeps its moment", {{700, 50.0, 1000.0}}, {50.0}},
      {"a burst of three a quarter second apart",
       {{0, 10.0, 1000.0}, {250, 10.001, 1000.001}, {500, 10.002, 1000.002}},
       {9.502, 9.752, 10.002}},
      {"across the wrap of the 32-bit time column",
       {{INT32_MAX - 99, 5.0, 900.0}, {static_cast<int64_t>(INT32_MIN) + 100, 5.01, 900.01}},
       {4.81, 5.01}},
      {"a burst that grew while it was read: no bin later than it was handed out",
       {{0, 20.0, 2000.0}, {100, 20.001, 2000.001}, {2000, 22.0, 2002.0}},
       {19.901, 20.001, 22.0}},
      {"a meter clock that stepped back counts no time",
       {{900, 30.0, 3000.0}, {100, 30.002, 3000.002}, {200, 30.004, 3000.004}},
       {29.904, 29.904, 30.004}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinMoments moments;
    for (const BinMoments::Bin& bin : c.handed) moments.Add(bin);
    const std::vector<BinMoments::Bin> bins = moments.Take();
    ASSERT_EQ(bins.size(), c.clocks.size());
    for (std::size_t i = 0; i < bins.size(); ++i) {
      EXPECT_EQ(bins[i].time, c.handed[i].time);
      EXPECT_NEAR(bins[i].clock, c.clocks[i], 1e-9);
      // UTC moves back with the clock.
      EXPECT_NEAR(bins[i].utc - bins[i].clock, c.handed[i].utc - c.handed[i].clock, 1e-6);
    }
    EXPECT_TRUE(moments.Empty());
  }
}

TEST(BinMoments, ABinDroppedIsNotTheBurstsNewest) {
  BinMoments moments;
  moments.Add({0, 1.0, 100.0});
  moments.Add({100, 1.001, 100.001});
  moments.Add({200, 1.002, 100.002});
  // The bin at 1.001 becomes the newest, so the first one lands 100 ms before it, at 0.901.
  moments.DropLast();
  ASSERT_EQ(moments.Size(), 2u);
  const std::vector<BinMoments::Bin> bins = moments.Take();
  ASSERT_EQ(bins.size(), 2u);
  EXPECT_NEAR(bins[0].clock, 0.901, 1e-9);
  EXPECT_NEAR(bins[1].clock, 1.001, 1e-9);
  EXPECT_TRUE(moments.Take().empty());
}

}  // namespace

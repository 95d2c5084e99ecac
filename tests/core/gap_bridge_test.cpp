// The pace of a meter's records and the records a gap in its line took.
#include "core/gap_bridge.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "core/record_pace.h"
#include "core/source_line.h"

namespace {

TEST(RecordPace, MeasuresTheMeterFromItsTimesLeavingOutLostRecords) {
  struct Case {
    const char* what;
    std::vector<int32_t> times;
    int binsize;
    double period;
  };
  const Case cases[] = {
      {"nothing yet", {}, 1, 0.0},
      {"one record", {1000}, 1, 0.0},
      {"a 10 ms clock at a sixth of a second", {0, 160, 330, 500, 660, 830, 1000}, 1, 1000.0 / 6.0},
      {"a record lost in between", {0, 100, 200, 400, 500}, 1, 100.0},
      {"bins of four records", {0, 400, 800, 1200}, 4, 100.0},
      {"through the wrap of the time field", {INT32_MAX - 150, INT32_MAX - 50, INT32_MIN + 49}, 1, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordPace pace;
    for (int32_t time : c.times) pace.Note(time, c.binsize);
    EXPECT_NEAR(pace.PeriodMs(), c.period, 1e-9);
    EXPECT_NEAR(pace.Rate(), c.period > 0.0 ? 1000.0 / c.period : 0.0, 1e-9);
    // A rate the frames carry wins over the measured pace.
    EXPECT_DOUBLE_EQ(pace.PeriodMs(4.0), 250.0);
  }
}

// Feeds `count` bins of one record `stepMs` apart from `fromMs`, one a `stepMs` on the computer's clock
// from `clock` seconds; returns the last crossing.
GapBridge::Crossing Feed(GapBridge& bridge, SourceLine& line, int64_t fromMs, int count, int stepMs, double clock,
                         long lost = 0) {
  GapBridge::Crossing last;
  for (int i = 0; i < count; ++i) {
    line.status = 1;
    line.time = static_cast<int32_t>(fromMs + int64_t{i} * stepMs);
    last = bridge.OnBin(line, 1, 1, 0.0, lost, clock + i * stepMs / 1000.0);
  }
  return last;
}

TEST(GapBridge, CountsTheRecordsAGapTookFromTheMetersClock) {
  auto line = SourceLine_New(4);
  GapBridge bridge;
  Feed(bridge, *line, 0, 20, 100, 0.0);
  bridge.MarkGap(0);
  EXPECT_TRUE(bridge.InGap());
  // Ten seconds away; the meter's clock went on: 99 records between the last before and this one.
  const GapBridge::Crossing crossing = Feed(bridge, *line, 1900 + 10000, 1, 100, 1.9 + 10.0);
  EXPECT_TRUE(crossing.crossed);
  EXPECT_FALSE(crossing.estimated);
  EXPECT_EQ(crossing.lost, 99);
  EXPECT_EQ(line->time, 11900);
  EXPECT_FALSE(bridge.InGap());
  // The next bin is no crossing.
  EXPECT_FALSE(Feed(bridge, *line, 12000, 1, 100, 12.0).crossed);
}

TEST(GapBridge, AMeterThatStartedAgainIsCountedByTheComputersClockAndItsTimesGoOn) {
  auto line = SourceLine_New(4);
  GapBridge bridge;
  Feed(bridge, *line, 50000, 20, 100, 0.0);
  bridge.MarkGap(0);
  // Restarted: its clock begins at 0 again, ten seconds later.
  const GapBridge::Crossing crossing = Feed(bridge, *line, 0, 1, 100, 1.9 + 10.0);
  EXPECT_TRUE(crossing.crossed);
  EXPECT_TRUE(crossing.estimated);
  EXPECT_EQ(crossing.lost, 99);
  EXPECT_EQ(line->time, 51900 + 10000);
  // The bins after it keep the same move.
  Feed(bridge, *line, 100, 1, 100, 12.0);
  EXPECT_EQ(line->time, 62000);
}

TEST(GapBridge, RecordsTheMeterCountedAsLostAreNotCountedTwice) {
  auto line = SourceLine_New(4);
  GapBridge bridge;
  Feed(bridge, *line, 0, 20, 100, 0.0, 3);
  bridge.MarkGap(3);
  const GapBridge::Crossing crossing = Feed(bridge, *line, 1900 + 1000, 1, 100, 2.9, 3 + 4);
  EXPECT_EQ(crossing.lost, 9 - 4);
}

TEST(GapBridge, NothingToBridgeBeforeTheFirstBin) {
  auto line = SourceLine_New(4);
  GapBridge bridge;
  bridge.MarkGap(0);
  EXPECT_FALSE(bridge.InGap());
  EXPECT_FALSE(Feed(bridge, *line, 5000, 1, 100, 0.0).crossed);
  EXPECT_EQ(line->time, 5000);
}

}  // namespace

// The texts of a live run's status lines.
#include "app/status_line.h"

#include <gtest/gtest.h>

namespace {

// Pins the exact wording of the status texts, with inputs picked where the unit, the rounding or
// the plural changes.
TEST(StatusLine, TextsForAGlance) {
  EXPECT_EQ(FormatBytes(512), "512 bytes");
  EXPECT_EQ(FormatBytes(1234), "1.2 kB");
  // 999960 bytes is 999.96 kB, which one decimal would round to 1000.0 kB, so the text has to move
  // up to the next unit.
  EXPECT_EQ(FormatBytes(999960), "1.0 MB");
  EXPECT_EQ(FormatBytes(45200000000LL), "45.2 GB");
  EXPECT_EQ(FormatSpan(0.42), "0.4 s");
  EXPECT_EQ(FormatSpan(12.4), "12 s");
  // From a minute up, two units are shown and the smaller is padded to two digits: 185 s is 3 * 60
  // + 5.
  EXPECT_EQ(FormatSpan(185), "3 min 05 s");
  EXPECT_EQ(FormatSpan(2 * 3600 + 3 * 60), "2 h 03 min");
  EXPECT_EQ(FormatSpan(3 * 86400 + 4 * 3600), "3 d 04 h");
  EXPECT_EQ(RecordingText("Marsolt.tmp", 1234, 1), "Marsolt.tmp: 1.2 kB, 1 bin");
  EXPECT_EQ(RecordingText("Marsolt.tmp", 1234, 12), "Marsolt.tmp: 1.2 kB, 12 bins");
  // Without a frame the age passed in (3.0) must not show.
  EXPECT_EQ(LastFrameText(false, 3.0), "No frame yet");
  EXPECT_EQ(LastFrameText(true, 0.42), "Last frame 0.4 s ago");
  EXPECT_EQ(NoDataText("12:34:56"), "No data from the meter since 12:34:56");
}

TEST(StatusLine, TheDiskIsWarnedAboutWhenItWouldFillWithinADay) {
  struct Case {
    long long free;
    double rate;
    const char* text;
    bool warning;
  };
  // The time left is free / rate: 120000000 / 10000 = 12000 s, or 3 h 20 min. The limit is strict,
  // so 86400 s gives no warning while 86399 s does, its odd 59 seconds dropped from the text.
  const Case cases[] = {
      {45200000000LL, 0.0, "Disk: 45.2 GB free", false},     // rate not known yet
      {45200000000LL, 1000.0, "Disk: 45.2 GB free", false},  // 523 days
      {120000000LL, 10000.0, "Disk: 120.0 MB free, full in about 3 h 20 min", true},
      {86400LL * 1000, 1000.0, "Disk: 86.4 MB free", false},  // a day exactly
      {86399LL * 1000, 1000.0, "Disk: 86.4 MB free, full in about 23 h 59 min", true},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a DiskText that left the flag unset would
    // fail in either direction.
    bool warning = !c.warning;
    EXPECT_EQ(DiskText(c.free, c.rate, &warning), c.text);
    EXPECT_EQ(warning, c.warning) << c.text;
  }
}

TEST(StatusLine, ANoticeIsCutToItsFirstClauseWhenItWouldNotFit) {
  struct Case {
    const char* said;
    const char* shown;
  };
  // A long notice ends before its first colon or opening bracket; a short one keeps its colon and
  // what follows.
  const Case cases[] = {
      {"GPS on COM2 went silent: no fix for 4 s (nothing came); logging goes on without it", "GPS on COM2 went silent"},
      {"thermosalinograph on COM3 is back: readings again", "thermosalinograph on COM3 is back"},
      {"GPS on COM2: fixes come in", "GPS on COM2: fixes come in"},
      {"thermosalinograph on COM3 cannot be opened (COM3 cannot be opened); logging goes on without it, and "
       "it is tried again",
       "thermosalinograph on COM3 cannot be opened"},
      {"Marsolt.anc: File exists", "Marsolt.anc: File exists"},
  };
  for (const Case& c : cases) EXPECT_EQ(NoticeText(c.said), c.shown) << c.said;
}

}  // namespace

#include "input/gps_clock.h"

#include <gtest/gtest.h>

namespace {

constexpr double kDay = 86400.0;

TEST(GpsClock, DatesFixesAndKeepsTheSmallestDelay) {
  EXPECT_EQ(UtcMidnight(1970, 1, 1), 0.0);
  EXPECT_EQ(UtcMidnight(2000, 3, 1), 951868800.0);
  const double midnight = UtcMidnight(2026, 12, 18);
  GpsClock clock;
  EXPECT_FALSE(clock.Known());
  EXPECT_EQ(clock.Utc(123.0), 123.0);
  // A GGA fix at 23:59:59 read by a computer clock 2 s past midnight belongs to the day before.
  NmeaFix gga;
  gga.secondsOfDay = kDay - 1;
  EXPECT_EQ(clock.FixUtc(gga, midnight + 2), midnight - 1);
  // The computer runs 100 s ahead of GPS; sentences arrive 0.3, 0.1 and 0.2 s after their time.
  NmeaFix rmc;
  rmc.year = 2026, rmc.month = 12, rmc.day = 18;
  for (double delay : {0.3, 0.1, 0.2}) {
    rmc.secondsOfDay += 1;
    EXPECT_EQ(clock.Add(rmc, midnight + rmc.secondsOfDay + 100 + delay), midnight + rmc.secondsOfDay);
  }
  EXPECT_TRUE(clock.Known());
  EXPECT_NEAR(clock.Offset(), -100.1, 1e-6);
  EXPECT_NEAR(clock.Utc(midnight + 1000), midnight + 899.9, 1e-6);
}

}  // namespace

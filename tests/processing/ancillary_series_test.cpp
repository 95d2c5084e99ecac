// The ancillary series: ISO 8601 times with and without a zone, the CSV's forms, and the nearest line
// within the tolerance.
#include "processing/ancillary_series.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <ctime>

namespace {

// Seconds since the epoch of a UTC date and time.
double Utc(int year, int month, int day, int hour, int minute, int second) {
  // Zeroed first, so the fields not set below hold no stray values. The structure counts years
  // from 1900 and months from 0, hence the two subtractions.
  struct tm when {};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_sec = second;
  // timegm reads the fields as UTC whatever TZ says, unlike mktime, so expected times do not move
  // with the computer's zone.
  return static_cast<double>(timegm(&when));
}

TEST(ParseIsoTime, ReadsZonesFractionsAndLocalTime) {
  const double noon = Utc(2024, 5, 1, 12, 0, 0);
  // An offset is subtracted to reach UTC: 14:00 at +02:00 is 12:00, and 07:30 at -0430 is 07:30
  // plus 4:30, again 12:00.
  const struct {
    const char* text;
    double seconds;
  } cases[] = {
      {"2024-05-01T12:00:00Z", noon},
      {"2024-05-01 12:00:00Z", noon},
      {"2024-05-01T12:00:00.250Z", noon + 0.25},
      {"2024-05-01T14:00:00+02:00", noon},
      {"2024-05-01T07:30:00-0430", noon},
      {"2024-05-01T12:00Z", noon},
  };
  for (const auto& c : cases) {
    double seconds = 0.0;
    ASSERT_TRUE(ParseIsoTime(c.text, &seconds)) << c.text;
    EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
  }
  // Without a zone: the computer's local time, as a data file's times are.
  const char* before = std::getenv("TZ");
  // Copied, because setenv may invalidate the pointer that getenv returned.
  const std::string saved = before ? before : "";
  // POSIX zone strings count westwards: UTC+03 is three hours behind UTC, so 09:00 local time is
  // noon UTC.
  setenv("TZ", "UTC+03", 1);
  tzset();
  double local = 0.0;
  // EXPECT, not ASSERT: a failure must still reach the lines that restore TZ for later tests.
  EXPECT_TRUE(ParseIsoTime("2024-05-01T09:00:00", &local));
  EXPECT_DOUBLE_EQ(local, noon);
  if (before) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  for (const char* wrong : {"2024-05-01", "2024-13-01T00:00:00", "2024-05-01T12:00:00+", "yesterday",
                            "2024-05-01T12:00:00Zulu", "2024-05-01T12:00:00."}) {
    double seconds = 0.0;
    EXPECT_FALSE(ParseIsoTime(wrong, &seconds)) << wrong;
  }
}

// The lines are given out of time order, so the lookup cannot depend on the order in the file.
TEST(AncillarySeries, FindsTheNearestLineWithinTheTolerance) {
  AncillarySeries series;
  std::string error;
  ASSERT_TRUE(
      AncillarySeries::Parse("time,temperature,salinity\n"
                             "2024-05-01T12:01:00Z,12.5,35.1\n"
                             "# a comment\n\n"
                             "2024-05-01T12:00:00Z,12.0,35.0\n"
                             "2024-05-01T12:02:00Z,13.0,\n",
                             "ctd.csv", &series, &error))
      << error;
  // The comment and the blank line are not counted.
  EXPECT_EQ(series.Size(), 3u);
  const double noon = Utc(2024, 5, 1, 12, 0, 0);
  // 25 s from the 12:00 line and 35 s from the 12:01 line; ten seconds later the distances swap.
  const AncillaryPoint* point = series.Nearest(noon + 25.0, 60.0);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->temperature, 12.0);
  point = series.Nearest(noon + 35.0, 60.0);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->temperature, 12.5);
  EXPECT_EQ(point->salinity, 35.1);
  point = series.Nearest(noon + 150.0, 60.0);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->temperature, 13.0);
  EXPECT_TRUE(std::isnan(point->salinity)) << "an empty salinity is not known";
  // The last line is at noon + 120 s, so this time is 61 s away, one more than the tolerance.
  EXPECT_EQ(series.Nearest(noon + 181.0, 60.0), nullptr) << "a minute past the last line";
  EXPECT_EQ(series.Nearest(noon - 61.0, 60.0), nullptr);
  EXPECT_NE(series.Nearest(noon - 59.0, 60.0), nullptr);
}

TEST(AncillarySeries, ReadsColumnsByTheirHeaderAndRefusesWhatItCannotRead) {
  AncillarySeries series;
  std::string error;
  ASSERT_TRUE(
      AncillarySeries::Parse("time,salinity,temperature\n2024-05-01T12:00:00Z,34,9.5\n", "x.csv", &series, &error))
      << error;
  const AncillaryPoint* point = series.Nearest(Utc(2024, 5, 1, 12, 0, 0), 1.0);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->temperature, 9.5);
  EXPECT_EQ(point->salinity, 34.0);
  // Without a header the first column is the time and the second the temperature; salinity may be
  // left out.
  ASSERT_TRUE(AncillarySeries::Parse("2024-05-01T12:00:00Z,9.5\n", "x.csv", &series, &error)) << error;
  const struct {
    const char* text;
    const char* reason;
  } wrong[] = {
      {"time,temp\n2024-05-01T12:00:00Z,9\n", "line 1: no column \"temperature\""},
      {"2024-05-01T12:00:00Z,warm,35\n", "line 1: no temperature"},
      {"noon,9,35\n", "line 1: \"noon\" is not an ISO 8601 time"},
      {"2024-05-01T12:00:00Z,9,35\n2024-05-01T12:00:01Z,9,salty\n", "line 2: \"salty\" is not a salinity"},
      {"time,temperature\n", "no line with a time and a temperature"},
  };
  for (const auto& w : wrong) {
    EXPECT_FALSE(AncillarySeries::Parse(w.text, "x.csv", &series, &error)) << w.text;
    EXPECT_NE(error.find(w.reason), std::string::npos) << error;
    // The message begins with the name passed to Parse, so a user knows which file to mend.
    EXPECT_EQ(error.rfind("x.csv", 0), 0u) << error;
  }
}

}  // namespace

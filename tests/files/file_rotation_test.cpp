// The rule that cuts a recording into files by the UTC hour or day: which file a bin belongs to, the
// names at a boundary, and UTC against the computer's own zone.
#include "files/file_rotation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

namespace {

// UTC second of a UTC date and time.
std::time_t Utc(int year, int month, int day, int hour, int minute, int second) {
  struct tm parts {};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  return timegm(&parts);
}

// Runs the test body in a zone half an hour off any UTC hour, so that a local boundary would show.
class FileRotationInIndia : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    had_ = zone != nullptr;
    if (had_) saved_ = zone;
    setenv("TZ", "IST-5:30", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

TEST(FileRotation, ReadsTheTwoPeriods) {
  FileRotation::Period period = FileRotation::Period::None;
  EXPECT_TRUE(FileRotation::Parse("hourly", &period));
  EXPECT_EQ(period, FileRotation::Period::Hourly);
  EXPECT_TRUE(FileRotation::Parse("daily", &period));
  EXPECT_EQ(period, FileRotation::Period::Daily);
  for (const char* wrong : {"", "Hourly", "weekly", "hourly ", "1h"}) {
    EXPECT_FALSE(FileRotation::Parse(wrong, &period)) << wrong;
  }
}

TEST_F(FileRotationInIndia, PeriodsAreWholeHoursAndDaysOfUtc) {
  struct Case {
    FileRotation::Period period;
    double utc;
    std::time_t start;
  };
  const std::time_t seven = Utc(2026, 12, 18, 7, 0, 0);
  const Case cases[] = {
      {FileRotation::Period::Hourly, seven - 0.001, seven - 3600},
      {FileRotation::Period::Hourly, static_cast<double>(seven), seven},
      {FileRotation::Period::Hourly, seven + 3599.999, seven},
      // 12:30 in India is a UTC hour; 12:00 there is not.
      {FileRotation::Period::Hourly, static_cast<double>(Utc(2026, 12, 18, 6, 30, 0)), Utc(2026, 12, 18, 6, 0, 0)},
      {FileRotation::Period::Daily, static_cast<double>(Utc(2026, 12, 18, 23, 59, 59)), Utc(2026, 12, 18, 0, 0, 0)},
      {FileRotation::Period::Daily, static_cast<double>(Utc(2026, 12, 19, 0, 0, 0)), Utc(2026, 12, 19, 0, 0, 0)},
      // Local midnight in India (18:30 UTC) starts no day.
      {FileRotation::Period::Daily, static_cast<double>(Utc(2026, 12, 18, 18, 30, 0)), Utc(2026, 12, 18, 0, 0, 0)},
      {FileRotation::Period::Daily, static_cast<double>(Utc(2028, 2, 29, 12, 0, 0)), Utc(2028, 2, 29, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utc);
    const FileRotation rotation(c.period);
    EXPECT_EQ(rotation.PeriodStart(c.utc), c.start);
    EXPECT_EQ(rotation.PeriodEnd(c.utc), c.start + (c.period == FileRotation::Period::Daily ? 86400 : 3600));
  }
}

TEST_F(FileRotationInIndia, NamesCarryTheUtcStartToTheMinute) {
  const std::time_t seven = Utc(2026, 12, 18, 7, 0, 0);
  EXPECT_EQ(FileRotation::NameFor("live.dat", seven), "live-20261218T0700Z.dat");
  EXPECT_EQ(FileRotation::NameFor("logs/cruise.2/live.dat", seven + 59), "logs/cruise.2/live-20261218T0700Z.dat");
  EXPECT_EQ(FileRotation::NameFor("/data/live.raw", Utc(2026, 12, 18, 6, 52, 13)), "/data/live-20261218T0652Z.raw");
  EXPECT_EQ(FileRotation::NameFor("live", seven), "live-20261218T0700Z");
  EXPECT_EQ(FileRotation::NameFor("live.tar.dat", Utc(2027, 1, 1, 0, 0, 0)), "live.tar-20270101T0000Z.dat");
}

// Bins arriving across a boundary: each opens a file only when it lies past the period being
// written, so that every bin is in exactly one file, and the files are named by their periods.
TEST_F(FileRotationInIndia, EveryBinFallsInTheFileOfItsPeriod) {
  const std::time_t seven = Utc(2026, 12, 18, 7, 0, 0);
  FileRotation rotation(FileRotation::Period::Hourly);
  const double start = seven - 2.5;
  rotation.Begin(start);
  std::vector<std::string> files = {FileRotation::NameFor("live.dat", static_cast<std::time_t>(start))};
  std::vector<std::size_t> fileOf;
  const double arrivals[] = {seven - 2.0,    seven - 0.001,  static_cast<double>(seven), seven + 0.5,
                             seven + 3599.0, seven + 3600.0, seven + 3 * 3600 + 1.0};
  for (const double utc : arrivals) {
    if (rotation.Due(utc)) files.push_back(FileRotation::NameFor("live.dat", rotation.Advance(utc)));
    fileOf.push_back(files.size() - 1);
  }
  EXPECT_EQ(files, (std::vector<std::string>{"live-20261218T0659Z.dat", "live-20261218T0700Z.dat",
                                             "live-20261218T0800Z.dat", "live-20261218T1000Z.dat"}));
  EXPECT_EQ(fileOf, (std::vector<std::size_t>{0, 0, 1, 1, 1, 2, 3}));
  // A clock set back keeps its bins in the file being written.
  EXPECT_FALSE(rotation.Due(seven + 60.0));
}

TEST(FileRotation, WithoutAPeriodNothingIsEverDue) {
  FileRotation rotation;
  rotation.Begin(0.0);
  EXPECT_FALSE(rotation.On());
  EXPECT_FALSE(rotation.Due(1.0e12));
}

}  // namespace

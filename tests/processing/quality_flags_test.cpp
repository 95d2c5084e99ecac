// Each quality test on a small crafted input, the order of the flags, and the thresholds' table.
#include "processing/quality_flags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(WorseFlag, FollowsTheConventionsOrder) {
  // 4 > 3 > 1 > 2 > 9, whichever comes first.
  const int order[] = {kFlagFail, kFlagSuspect, kFlagPass, kFlagNotEvaluated, kFlagMissing};
  for (int i = 0; i < 5; ++i) {
    for (int j = i; j < 5; ++j) {
      EXPECT_EQ(WorseFlag(order[i], order[j]), order[i]) << order[i] << " " << order[j];
      EXPECT_EQ(WorseFlag(order[j], order[i]), order[i]) << order[j] << " " << order[i];
    }
  }
  EXPECT_STREQ(FlagMeaning(kFlagNotEvaluated), "NOT_EVALUATED");
  EXPECT_STREQ(FlagMeaning(kFlagMissing), "MISSING");
}

TEST(QualityTests, MissingValue) {
  EXPECT_EQ(FlagMissingValue(0.0), kFlagPass);
  EXPECT_EQ(FlagMissingValue(-3.5), kFlagPass);
  EXPECT_EQ(FlagMissingValue(NAN), kFlagMissing);
  EXPECT_EQ(FlagMissingValue(INFINITY), kFlagMissing);
  EXPECT_EQ(FlagMissingValue(-INFINITY), kFlagMissing);
}

TEST(QualityTests, GrossRange) {
  const QcThresholds t;  // fail outside [-0.05, 10], suspect outside [-0.005, 5]
  const struct {
    double value;
    int flag;
  } cases[] = {{0.2, kFlagPass},    {-0.005, kFlagPass},   {5.0, kFlagPass},    {-0.006, kFlagSuspect},
               {7.5, kFlagSuspect}, {-0.05, kFlagSuspect}, {-0.051, kFlagFail}, {10.01, kFlagFail}};
  for (const auto& c : cases) EXPECT_EQ(FlagGrossRange(c.value, t), c.flag) << c.value;
}

TEST(QualityTests, LostRecords) {
  const QcThresholds t;  // half a record
  // Bins of 4 records 100 ms apart step by 400 ms.
  EXPECT_EQ(FlagLostRecords(400.0, 400.0, 4, t), kFlagPass);
  EXPECT_EQ(FlagLostRecords(500.0, 400.0, 4, t), kFlagSuspect);  // one record lost
  EXPECT_EQ(FlagLostRecords(440.0, 400.0, 4, t), kFlagPass);     // a tenth of a record: jitter
  EXPECT_EQ(FlagLostRecords(800.0, 400.0, 1, t), kFlagSuspect);
  EXPECT_EQ(FlagLostRecords(400.0, 0.0, 4, t), kFlagNotEvaluated);    // no step known yet
  EXPECT_EQ(FlagLostRecords(-10.0, 400.0, 4, t), kFlagNotEvaluated);  // time went back
}

TEST(QualityTests, TemperatureTable) {
  EXPECT_EQ(FlagTemperatureTable(20.0, true, 8.2, 30.1), kFlagPass);
  EXPECT_EQ(FlagTemperatureTable(8.2, true, 8.2, 30.1), kFlagPass);
  EXPECT_EQ(FlagTemperatureTable(31.0, true, 8.2, 30.1), kFlagSuspect);
  EXPECT_EQ(FlagTemperatureTable(5.0, true, 8.2, 30.1), kFlagSuspect);
  EXPECT_EQ(FlagTemperatureTable(40.0, false, 0.0, 0.0), kFlagNotEvaluated);
  EXPECT_EQ(FlagTemperatureTable(NAN, true, 8.2, 30.1), kFlagNotEvaluated);
}

TEST(QualityTests, AbsorptionAboveAttenuationFailsWhenItLasts) {
  QcThresholds t;
  t.acFailBins = 3;
  int run = 0;
  EXPECT_EQ(FlagAboveAttenuation(0.30, 0.50, t, &run), kFlagPass);
  EXPECT_EQ(FlagAboveAttenuation(0.505, 0.50, t, &run), kFlagPass);  // within the tolerance of 0.01
  EXPECT_EQ(FlagAboveAttenuation(0.52, 0.50, t, &run), kFlagSuspect);
  EXPECT_EQ(FlagAboveAttenuation(0.52, 0.50, t, &run), kFlagSuspect);
  EXPECT_EQ(FlagAboveAttenuation(0.53, 0.50, t, &run), kFlagFail);  // the third bin in a row
  EXPECT_EQ(FlagAboveAttenuation(0.53, 0.50, t, &run), kFlagFail);
  EXPECT_EQ(FlagAboveAttenuation(0.40, 0.50, t, &run), kFlagPass);
  EXPECT_EQ(run, 0);
  EXPECT_EQ(FlagAboveAttenuation(0.53, 0.50, t, &run), kFlagSuspect);  // a new run starts over
  EXPECT_EQ(FlagAboveAttenuation(0.53, NAN, t, &run), kFlagNotEvaluated);
}

TEST(QualityTests, SpikeAgainstTheRunningMedian) {
  const QcThresholds t;                                               // five bins, suspect above 0.05, fail above 0.5
  const std::vector<double> recent = {0.30, 0.31, 0.90, 0.29, 0.30};  // one earlier spike among them
  const struct {
    double value;
    int flag;
  } cases[] = {{0.32, kFlagPass},    {0.349, kFlagPass}, {0.37, kFlagSuspect},
               {0.23, kFlagSuspect}, {0.251, kFlagPass}, {-0.199, kFlagSuspect},
               {0.801, kFlagFail},   {0.90, kFlagFail},  {-0.3, kFlagFail}};
  for (const auto& c : cases) EXPECT_EQ(FlagSpike(c.value, recent.data(), 5, t), c.flag) << c.value;
  EXPECT_EQ(FlagSpike(0.90, recent.data(), 4, t), kFlagNotEvaluated);  // too few bins before it
  // Only the last spikeWindow values count.
  const std::vector<double> longer = {5.0, 5.0, 5.0, 0.30, 0.31, 0.30, 0.29, 0.30};
  EXPECT_EQ(FlagSpike(0.30, longer.data(), 8, t), kFlagPass);
  // Two spikes among five values still leave the median among the others.
  const std::vector<double> twice = {0.30, 0.95, 0.31, 0.90, 0.29};
  EXPECT_EQ(FlagSpike(0.30, twice.data(), 5, t), kFlagPass);
  EXPECT_EQ(FlagSpike(0.93, twice.data(), 5, t), kFlagFail);
  // The median of the window, not its middle in time: a series that steps up.
  const std::vector<double> steps = {0.1, 0.2, 0.3, 0.4, 0.5};
  EXPECT_EQ(FlagSpike(0.3, steps.data(), 5, t), kFlagPass);
  EXPECT_EQ(FlagSpike(0.36, steps.data(), 5, t), kFlagSuspect);
  // Against the median sorted afresh, on many windows.
  unsigned state = 7;
  for (int round = 0; round < 2000; ++round) {
    double window[5];
    for (double& v : window) {
      state = state * 1103515245u + 12345u;
      v = static_cast<double>((state >> 16) % 1000) / 1000.0;
    }
    state = state * 1103515245u + 12345u;
    const double value = static_cast<double>((state >> 16) % 1000) / 1000.0;
    double sorted[5];
    std::copy(window, window + 5, sorted);
    std::sort(sorted, sorted + 5);
    const double deviation = std::fabs(value - sorted[2]);
    // On a threshold itself the two ways of rounding may differ by the last bit: no case there.
    if (std::fabs(deviation - t.spikeSuspect) < 1e-12 || std::fabs(deviation - t.spikeFail) < 1e-12) continue;
    const int expected = deviation > t.spikeFail ? kFlagFail : deviation > t.spikeSuspect ? kFlagSuspect : kFlagPass;
    ASSERT_EQ(FlagSpike(value, window, 5, t), expected) << value << " against median " << sorted[2];
  }
}

TEST(QualityTests, FlatLine) {
  const QcThresholds t;  // suspect from 5 bins, fail from 20
  EXPECT_EQ(FlagFlatLine(1, t), kFlagPass);
  EXPECT_EQ(FlagFlatLine(4, t), kFlagPass);
  EXPECT_EQ(FlagFlatLine(5, t), kFlagSuspect);
  EXPECT_EQ(FlagFlatLine(19, t), kFlagSuspect);
  EXPECT_EQ(FlagFlatLine(20, t), kFlagFail);
}

TEST(QcThresholds, AreSetByNameWithinTheirRanges) {
  QcThresholds t;
  std::string error;
  ASSERT_TRUE(ParseQcThresholds("range_fail_max=20,spike_window=7,flat_tolerance=0", &t, &error)) << error;
  EXPECT_EQ(t.rangeFailMax, 20.0);
  EXPECT_EQ(t.spikeWindow, 7.0);
  EXPECT_EQ(t.flatTolerance, 0.0);
  EXPECT_EQ(t.rangeFailMin, -0.05);  // the others keep their defaults
  const struct {
    const char* text;
    const char* reason;
  } wrong[] = {
      {"spike_windows=3", "no quality threshold is called \"spike_windows\""},
      {"spike_window=2.5", "spike_window needs an odd whole number from 1 to 51"},
      {"spike_window=4", "spike_window needs an odd whole number from 1 to 51"},
      {"spike_window=99", "spike_window needs an odd whole number"},
      {"ac_fail_bins=2.5", "ac_fail_bins needs a whole number from 1 to 100000"},
      {"range_fail_max=", "range_fail_max needs a number"},
      {"range_fail_max=nan", "range_fail_max needs a number"},
      {"range_suspect_max=30", "the suspect range must lie inside the fail range"},
      {"spike_suspect=0.9", "a suspect threshold must not lie beyond its fail threshold"},
      {"ac_tolerance=0.1,", "an empty NAME=VALUE"},
  };
  for (const auto& w : wrong) {
    QcThresholds unchanged = t;
    EXPECT_FALSE(ParseQcThresholds(w.text, &unchanged, &error)) << w.text;
    EXPECT_NE(error.find(w.reason), std::string::npos) << error;
    EXPECT_EQ(unchanged.rangeFailMax, 20.0) << "a refused list changes nothing";
  }
}

TEST(QcThresholds, TheHelpAndTheMetadataNameEveryThreshold) {
  const std::string help = QcThresholdsHelp();
  const std::string text = QcThresholdsText(QcThresholds());
  for (std::size_t i = 0; i < kQcThresholdCount; ++i) {
    const std::string name = kQcThresholdTable[i].name;
    EXPECT_NE(help.find("  " + name + " "), std::string::npos) << name;
    EXPECT_NE(text.find(name + "="), std::string::npos) << name;
  }
  EXPECT_NE(help.find("range_fail_max 10 1/m: "), std::string::npos) << help;
  EXPECT_NE(text.find("flat_fail_bins=20"), std::string::npos) << text;
}

}  // namespace

/*
 * Checks absorption values computed from signal, reference and temperature against a small
 * hand-worked calibration, then checks a per-frame shortcut against the direct computation. The
 * expected values follow ln(reference / signal) / path length + offset, with a temperature
 * correction that is a linear slope for version 0 and a table from version 1 on. The uncorrected
 * variant leaves out the offset but keeps the temperature correction. The shortcut has to be
 * prepared for a configuration, trace count and temperature before it computes, and can then serve
 * many records of that frame.
 */
#include "input/compute_absorb.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "files/meter_config.h"

namespace {

// The worked-example calibration: path length 0.25 m, offset 0.1 on every trace.
std::unique_ptr<MeterConfig> ExampleConfig(int version, int traces = 1) {
  // The slope and reference temperature are filled in for every version, and the table only from
  // version 1 on. A version 1 result therefore also shows that the slope is left alone: at 25
  // degrees it would add 0.02, where the table takes 0.02 away.
  auto config = std::make_unique<MeterConfig>(traces, traces);
  config->version = version;
  config->pathLength = 0.25;
  config->traces = std::make_unique<TraceInfo[]>(traces);
  for (int k = 0; k < traces; ++k) {
    config->traces[k].offset = 0.1;
    config->traces[k].refTemp = 15.0;
    config->traces[k].tempSlope = 0.002;
  }
  if (version >= 1) {
    config->tempBinCount = 3;
    config->tempBins[0] = 10.0;
    config->tempBins[1] = 20.0;
    config->tempBins[2] = 30.0;
    for (int k = 0; k < traces; ++k) {
      config->traces[k].tempCorr[0] = 0.0;
      config->traces[k].tempCorr[1] = 0.01;
      config->traces[k].tempCorr[2] = 0.03;
    }
  }
  return config;
}

// ln(0.6 / 0.5) / 0.25 = 0.7292862, and the offset 0.1 makes it 0.8292862, the value before any
// temperature correction that the expectations below build on.
const double kSignal[] = {0.5};
const double kReference[] = {0.6};
const int32_t kMapOn[] = {3};

double Absorb(const MeterConfig& config, double T, const double* signal = kSignal,
              const double* reference = kReference, const int32_t* map = kMapOn) {
  // No expected result is near -99, so an entry that was not written shows up as a failure.
  double out = -99.0;
  ComputeAbsorb(config, 1, &out, signal, T, reference, map);
  return out;
}

// Same inputs as Absorb, but the result is lower by the trace's offset.
double UnCorr(const MeterConfig& config, double T, const double* signal = kSignal,
              const double* reference = kReference, const int32_t* map = kMapOn) {
  double out = -99.0;
  ComputeUnCorrAbsorb(config, 1, &out, signal, T, reference, map);
  return out;
}

constexpr double kDigits = 5e-8;  // the example is given to seven decimals

TEST(ComputeAbsorb, WorkedExampleLinearCorrection) {
  // The slope is added: 0.002 * (20 - 15) = 0.01 on top of 0.8292862. At 15, the reference
  // temperature, nothing is added.
  EXPECT_NEAR(Absorb(*ExampleConfig(0), 20.0), 0.8392862, kDigits);
  EXPECT_NEAR(Absorb(*ExampleConfig(0), 15.0), 0.8292862, kDigits);
}

TEST(ComputeAbsorb, WorkedExampleCorrectionTable) {
  struct Case {
    double T;
    double expected;
  };
  // The table's correction is subtracted, unlike the linear one. Between bins it is interpolated:
  // 25 lies halfway between 0.01 and 0.03. Outside the table the nearest pair of bins is extended:
  // at 35 the slope 0.002 per degree gives 0.03 + 0.01, and at 5 the slope 0.001 gives -0.005,
  // which raises the result.
  const Case cases[] = {
      {25.0, 0.8092862},  // corr 0.02
      {35.0, 0.7892862},  // corr 0.04, above the last bin
      {5.0, 0.8342862},   // corr -0.005, below the first bin
      {20.0, 0.8192862},  // corr 0.01, on a bin
      {30.0, 0.7992862},  // on the last bin
      {10.0, 0.8292862},  // on the first bin
  };
  const auto config = ExampleConfig(1);
  for (const Case& c : cases) EXPECT_NEAR(Absorb(*config, c.T), c.expected, kDigits) << c.T;
}

TEST(ComputeAbsorb, WorkedExampleUncorrected) {
  // Only the offset is missing: 0.7292862 - 0.02 from the table here, and 0.7292862 + 0.01 from
  // the slope in the next line.
  EXPECT_NEAR(UnCorr(*ExampleConfig(1), 25.0), 0.7092862, kDigits);
  EXPECT_NEAR(UnCorr(*ExampleConfig(0), 20.0), 0.7392862, kDigits);
}

TEST(ComputeAbsorb, VersionTwoBehavesLikeVersionOne) {
  EXPECT_NEAR(Absorb(*ExampleConfig(2), 25.0), 0.8092862, kDigits);
}

TEST(ComputeAbsorb, TracesSwitchedOffOrNotPositive) {
  const auto config = ExampleConfig(1, 4);
  // One trace for each reason to skip the logarithm: switched off by a map entry of 0, zero
  // signal, zero reference, negative signal.
  const double signal[] = {0.5, 0.0, 0.5, -0.1};
  const double reference[] = {0.6, 0.6, 0.0, 0.6};
  const int32_t map[] = {0, 3, 5, 3};
  // Filled with 7 so that the zeros must have been written by the call.
  double out[4] = {7, 7, 7, 7};
  ComputeAbsorb(*config, 4, out, signal, 25.0, reference, map);
  for (double v : out) EXPECT_EQ(v, 0.0);
  ComputeUnCorrAbsorb(*config, 4, out, signal, 25.0, reference, map);
  EXPECT_EQ(out[0], 0.0);   // switched off stays 0
  EXPECT_EQ(out[1], -0.1);  // zero signal: -offset
  EXPECT_EQ(out[2], -0.1);  // zero reference: -offset
  EXPECT_EQ(out[3], -0.1);
}

TEST(ComputeAbsorb, EqualSignalAndReferenceGivesTheOffset) {
  const double same[] = {0.42};
  // The logarithm of 1 is 0 and 15 is the reference temperature, so the offset is all that
  // remains.
  EXPECT_DOUBLE_EQ(Absorb(*ExampleConfig(0), 15.0, same, same), 0.1);
  EXPECT_DOUBLE_EQ(Absorb(*ExampleConfig(1), 10.0, same, same), 0.1);  // correction 0 at 10
}

TEST(ComputeAbsorb, NoBinsMeansNoCorrection) {
  auto config = ExampleConfig(1);
  config->tempBinCount = 0;
  // Without bins a version 1 configuration does not fall back to the slope, which would have added
  // 0.02 here.
  EXPECT_NEAR(Absorb(*config, 25.0), 0.8292862, kDigits);
  EXPECT_NEAR(Absorb(*config, -40.0), 0.8292862, kDigits);
}

TEST(ComputeAbsorb, EqualBracketingBinsMeanNoCorrection) {
  auto config = ExampleConfig(1);
  config->tempBins[1] = 10.0;  // bins 10, 10, 30: T = 5 is bracketed by 10 and 10
  // The bracket has no width, so interpolating would divide by zero; the correction is taken as 0
  // instead.
  EXPECT_NEAR(Absorb(*config, 5.0), 0.8292862, kDigits);
}

TEST(ComputeAbsorb, TwoBinsFormOneBracket) {
  auto config = ExampleConfig(1);
  config->tempBinCount = 2;  // 10 -> 0.0, 20 -> 0.01 at every temperature
  // Both sides extend the single slope of 0.001 per degree: 0.015 at 25 and -0.01 at 0.
  EXPECT_NEAR(Absorb(*config, 25.0), 0.8292862 - 0.015, kDigits);
  EXPECT_NEAR(Absorb(*config, 0.0), 0.8292862 + 0.01, kDigits);
  EXPECT_NEAR(Absorb(*config, 15.0), 0.8292862 - 0.005, kDigits);
}

TEST(ComputeAbsorb, OneBinHoldsItsCorrectionEverywhere) {
  auto config = ExampleConfig(1);
  config->tempBinCount = 1;
  config->traces[0].tempCorr[0] = 0.02;
  config->tempBins[1] = 99.0;  // left over beyond the table: must not be used
  config->traces[0].tempCorr[1] = 5.0;
  for (double T : {-5.0, 10.0, 60.0}) EXPECT_NEAR(Absorb(*config, T), 0.8092862, kDigits) << T;
}

TEST(ComputeAbsorb, UncalibratedOrZeroPathLengthGivesZero) {
  auto config = ExampleConfig(0);
  config->pathLength = 0.0;
  EXPECT_EQ(Absorb(*config, 20.0), 0.0);
  // The absorption counts as 0 and the offset is still taken off, whereas a configuration without
  // traces gives plain 0.
  EXPECT_EQ(UnCorr(*config, 20.0), -0.1);

  MeterConfig empty(1, 1);  // never read: no traces
  EXPECT_EQ(Absorb(empty, 20.0), 0.0);
  EXPECT_EQ(UnCorr(empty, 20.0), 0.0);
}

TEST(ComputeAbsorb, WritesExactlyNEntries) {
  const auto config = ExampleConfig(0, 3);
  const double signal[] = {0.5, 0.5, 0.5};
  const double reference[] = {0.6, 0.6, 0.6};
  const int32_t map[] = {3, 5, 3};
  double out[3] = {-1, -1, -1};
  // The arrays hold three entries but n is 2, so the third output must keep its -1. Map entries 3
  // and 5 both count as switched on.
  ComputeAbsorb(*config, 2, out, signal, 20.0, reference, map);
  EXPECT_NEAR(out[0], 0.8392862, kDigits);
  EXPECT_NEAR(out[1], 0.8392862, kDigits);
  EXPECT_EQ(out[2], -1.0);
}

}  // namespace

// A frame's prepared corrections give ComputeAbsorb's values bit for bit, for every kind of
// temperature correction and at temperatures inside, between, on and beyond the bins.
TEST(AbsorbFrame, PreparedOncePerFrameGivesComputeAbsorbsBits) {
  constexpr int kTraces = 18;
  // A fixed seed repeats the same numbers on each run, so a failure can be reproduced.
  std::mt19937_64 random(9);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Case {
    const char* name;
    int version;
    int bins;
  } cases[] = {{"linear", 0, 0}, {"table", 1, 6}, {"version 2", 2, 4}, {"one bin", 1, 1}, {"no bins", 1, 0},
               {"equal bins", 1, 2}};
  for (const auto& c : cases) {
    auto config = ExampleConfig(c.version, kTraces);
    config->pathLength = 0.1 + unit(random);
    config->tempBinCount = c.bins;
    // Bins lie at 0, 5, 10 and so on. The equal pair at 12 has a bracket of no width.
    for (int b = 0; b < c.bins; ++b) config->tempBins[b] = std::string(c.name) == "equal bins" ? 12.0 : 5.0 * b;
    for (int k = 0; k < kTraces; ++k) {
      config->traces[k].offset = unit(random) - 0.5;
      config->traces[k].refTemp = 30.0 * unit(random);
      config->traces[k].tempSlope = 0.01 * (unit(random) - 0.5);
      for (int b = 0; b < MeterConfig::kMaxBins; ++b) config->traces[k].tempCorr[b] = 0.01 * (unit(random) - 0.5);
    }
    int32_t map[kTraces];
    // Traces 6 and 13 are switched off.
    for (int k = 0; k < kTraces; ++k) map[k] = k % 7 == 6 ? 0 : 3;
    // One object serves all 300 frames, so each Prepare has to replace what the previous
    // temperature left behind.
    AbsorbFrame frame;
    for (int f = 0; f < 300; ++f) {
      // Every tenth frame takes a multiple of 5 from 0 to 30, which falls on a bin or beyond the
      // last; the others spread from -5 to 35.
      const double T = f % 10 == 0 ? 5.0 * (f % 7) : 40.0 * unit(random) - 5.0;
      double reference[kTraces];
      for (int k = 0; k < kTraces; ++k) reference[k] = k == 4 && f % 3 == 0 ? 0.0 : 0.1 + unit(random);
      frame.Prepare(*config, kTraces, T);
      ASSERT_TRUE(frame.PreparedFor(*config, kTraces, T));
      for (int r = 0; r < 10; ++r) {
        double signal[kTraces];
        for (int k = 0; k < kTraces; ++k) signal[k] = k == 5 && r == 2 ? -1.0 : 0.05 + unit(random);
        double expected[kTraces], got[kTraces];
        ComputeAbsorb(*config, kTraces, expected, signal, T, reference, map);
        frame.Compute(*config, kTraces, got, signal, reference, map);
        for (int k = 0; k < kTraces; ++k) {
          // Comparing bit patterns also tells 0.0 from -0.0, which a comparison of doubles treats
          // as equal.
          ASSERT_EQ(std::bit_cast<uint64_t>(got[k]), std::bit_cast<uint64_t>(expected[k]))
              << c.name << " T " << T << " trace " << k << ": " << got[k] << " against " << expected[k];
        }
      }
    }
    EXPECT_FALSE(frame.PreparedFor(*config, kTraces - 1, 1e9));
  }
}

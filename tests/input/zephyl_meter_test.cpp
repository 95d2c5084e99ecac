// The hyperspectral meter on replayed captures: its constants and trace map, the skip check at reset,
// the two-channel computation, time and depth, and the calibrations of its configuration.
#include "input/zephyl_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "core/device_types.h"
#include "core/source.h"
#include "core/source_line.h"
#include "core/status.h"
#include "files/zephyl_file.h"
#include "files/zephyl_meter_config.h"
#include "input/raw_fil_port.h"
#include "platform/headless/headless_backend.h"
#include "test_files_util.h"
#include "zephyl_test_util.h"

using namespace zephyl_test;

namespace {

// Replays captures from a scratch directory through a meter made by NewMeter and compares its
// output with values worked out here. A test goes from Open, which writes the configuration and
// the capture, to Reset, which takes the first frame, and then to ReadData or a calibration, which
// use up the frames that follow. Tests without a port hand signals straight to the computation or
// expect ERR_NOT_CONNECTED. Indexes 0 to 99 are the c channel and 100 to 199 the a channel of the
// same wavelengths. The expected internal temperature comes from the Steinhart-Hart equation at a
// resistance of 10000.
double TempAt10k() {
  const double x = std::log(10000.0);
  return 1.0 / (0.00093135 + 0.000221631 * x + 0.000000125741 * x * x * x) - 273.16;
}

// Owns the meter and the two files behind it. Open may be called several times in one test: it
// writes both files again and puts the new meter in source_, so a pointer from an earlier call
// must not be used afterwards.
class ZephylMeterTest : public ::testing::Test {
 protected:
  // The calibration shows its progress message.
  ZephylMeterTest() { HeadlessBackend::InstallHeadless(); }

  // A meter made by the factory from `config` on the capture `bytes` (no port when `withPort` is false).
  ZephylMeter* Open(const std::string& config, const std::string& bytes, bool withPort = true) {
    devPath_ = (scratch_.path() / "meter.dev").string();
    rawPath_ = (scratch_.path() / "capture.raw").string();
    test_files::WriteText(devPath_, config);
    test_files::WriteText(rawPath_, bytes);
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns a pointer. Callers therefore check the returned pointer for null themselves.
    EXPECT_EQ(NewMeter(source_, devPath_, withPort ? rawPath_ : ""), SUCCESS);
    auto* meter = dynamic_cast<ZephylMeter*>(source_.get());
    EXPECT_NE(meter, nullptr);
    if (meter) {
      EXPECT_EQ(meter->Open(), SUCCESS);
    }
    return meter;
  }
  void TearDown() override {
    // source_ is null as long as no meter has been made. Tests that close their meter come through
    // here too, so Close has to bear a second call.
    if (source_) source_->Close();
  }

  // Declared before source_ and therefore destroyed after it: the directory outlives the meter
  // that reads from it.
  test_files::ScratchDir scratch_{"zmeter-"};
  std::string devPath_, rawPath_;
  std::unique_ptr<Source> source_;
};

TEST_F(ZephylMeterTest, Constants) {
  ZephylMeter* meter = Open(ConfigText(), "", false);
  ASSERT_NE(meter, nullptr);
  EXPECT_EQ(meter->GetTraceCount(), 200);
  EXPECT_EQ(meter->GetInTraceCount(), 100);
  EXPECT_EQ(meter->GetSamplesPerRec(), 1);
  EXPECT_EQ(meter->GetRefLineLen(), 51);
  EXPECT_EQ(meter->GetDataLineLen(), 28);
  EXPECT_EQ(meter->HasDepth(), 1);
  EXPECT_EQ(meter->GetConfig(), nullptr) << "not an a/c model's configuration";
  ASSERT_NE(meter->GetZephylConfig(), nullptr);
  std::string heading;
  EXPECT_EQ(meter->GetHeading(100, heading), SUCCESS);
  EXPECT_EQ(heading, "a400.0");
  std::unique_ptr<DataFile> file;
  ASSERT_EQ(meter->NewDataFile(file, (scratch_.path() / "x.dat").string()), SUCCESS);
  auto* zephylFile = dynamic_cast<ZephylFile*>(file.get());
  ASSERT_NE(zephylFile, nullptr);
  EXPECT_EQ(zephylFile->GetConfig()->CompConfig(*meter->GetZephylConfig()), 1);
  // Without a port the meter is open for its configuration only.
  EXPECT_EQ(meter->Reset(), ERR_NOT_CONNECTED);
}

TEST_F(ZephylMeterTest, TraceMapFollowsTheMetersSkip) {
  for (int skip = 1; skip <= 4; ++skip) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    ZephylMeter* meter = Open(ConfigText(skip), Capture(skip, 3));
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->Reset(), SUCCESS);
    // Larger than the 200 entries the meter fills, and preset to 7, a value the map does not use,
    // so that a write past the end shows up.
    int map[256];
    std::fill(map, map + 256, 7);
    EXPECT_EQ(meter->GetTraceMap(map), 200);
    int used = 0;
    for (int k = 0; k < 200; ++k) {
      const int w = k % 100;
      // With skip 3 the multiples from 0 to 99 are 34 wavelengths, but 99 is left out, which makes
      // 33 per channel. Both channels give 66, the same as 200 / 3 in whole numbers.
      const bool measured = w % skip == 0 && !(skip == 3 && w == 99);
      EXPECT_EQ(map[k], measured ? (k < 100 ? 5 : 3) : 0) << "trace " << k;
      used += map[k] != 0;
    }
    EXPECT_EQ(used, 200 / skip);
    EXPECT_EQ(map[200], 7) << "entries past 199 are left alone";
    meter->Close();
  }
}

TEST_F(ZephylMeterTest, ResetChecksTheSkipBeforeTheSerialNumber) {
  struct Case {
    int configSkip, meterSkip;
    uint32_t meterSerial;
    int result;
  };
  // The second case is wrong in both respects and must report the skip, which fixes the order of
  // the checks. The third has the right skip, so its serial number is reached and refused.
  for (const Case& c : {Case{2, 1, kSerial, ERR_SKIP_MISMATCH}, Case{2, 1, 0xF1000999, ERR_SKIP_MISMATCH},
                        Case{2, 2, 0xF1000999, ERR_SERIAL_MISMATCH}, Case{3, 3, kSerial, SUCCESS}}) {
    ZephylMeter* meter = Open(ConfigText(c.configSkip), Capture(c.meterSkip, 3, 1000, c.meterSerial));
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->Reset(), c.result) << "configuration skip " << c.configSkip << ", meter " << c.meterSkip;
    // The meter's own serial number and skip are available even when Reset refuses them, so a
    // caller can say what was found.
    EXPECT_EQ(meter->GetSerialnum(), c.meterSerial);
    int info[16] = {};
    meter->GetConfigInfo(info);
    EXPECT_EQ(info[0], c.meterSkip);
    EXPECT_EQ(info[1], 1) << "the second configuration byte";
    // The meter stays open and reads on.
    auto line = SourceLine_New(200);
    EXPECT_EQ(meter->ReadData(*line), SUCCESS);
    meter->Close();
  }
}

TEST_F(ZephylMeterTest, ReadDataComputesBothChannels) {
  // Three frames: Reset takes one, two calls of ReadData take the others, and the third call meets
  // the end of the capture.
  ZephylMeter* meter = Open(ConfigText(2), Capture(2, 3));
  ASSERT_NE(meter, nullptr);
  ASSERT_EQ(meter->Reset(), SUCCESS);
  auto line = SourceLine_New(200);
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->status, SUCCESS);
  EXPECT_EQ(line->time, 0);
  for (int w : {0, 2, 50, 98}) {
    // The value is the offset minus ln(signal / reference) / path length. For wavelength 0, c has
    // the ratio 20000 / 30000 and a has 10000 / 30000, so both logarithms are negative and raise
    // the value above the offset.
    EXPECT_NEAR(line->values[w], COffset(w) - std::log((20000.0 + w) / (30000.0 + w)) / kPathLength, 1e-12) << w;
    EXPECT_NEAR(line->values[100 + w], AOffset(w) - std::log((10000.0 + w) / (30000.0 + w)) / kPathLength, 1e-12) << w;
  }
  for (int w : {1, 51, 99}) {
    // Skip 2 leaves the odd wavelengths unmeasured. They must be exactly zero, without even the
    // offset.
    EXPECT_EQ(line->values[w], 0.0);
    EXPECT_EQ(line->values[100 + w], 0.0);
  }
  // Depth counts are the reading / 10: 37 -> 3.7.
  const double depth = kDepthOffset + kDepthScale * 3.7;
  EXPECT_NEAR(meter->GetDepth(), depth, 1e-12);
  EXPECT_NEAR(line->intTemp, TempAt10k(), 1e-9);
  EXPECT_EQ(line->extTemp, 0.0);
  EXPECT_EQ(line->sampleRate, 0.0);
  char text[128];
  std::snprintf(text, sizeof text, "%.2lf\t%.1lf\t%.2lf\t%.2lf", TempAt10k(), 0.0, depth, 0.0);
  EXPECT_STREQ(line->text, text) << "no reference values follow";
  ASSERT_EQ(meter->ReadData(*line), SUCCESS);
  EXPECT_EQ(line->time, 250) << "one frame per line";
  EXPECT_EQ(meter->ReadData(*line), ERR_UNEXPECTED_EOF);
  auto narrow = SourceLine_New(150);
  // The capture is already used up, so getting ERR_BAD_ARGUMENT instead of the end of file shows
  // that the width is checked before a frame is read.
  EXPECT_EQ(meter->ReadData(*narrow), ERR_BAD_ARGUMENT) << "200 values do not fit";
}

TEST_F(ZephylMeterTest, TimeGoesOnAcross2To31And2To32) {
  struct Case {
    uint32_t first;
    const char* what;
  };
  // At 250 ms a frame the first count passes 2147483648 between the third and fourth frames
  // (2147483500, 2147483750). The second passes 4294967296 between the second and third.
  for (const Case& c : {Case{2147483000u, "2^31"}, Case{4294966900u, "2^32"}}) {
    ZephylMeter* meter = Open(ConfigText(4), Capture(4, 6, c.first));
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->Reset(), SUCCESS);
    auto line = SourceLine_New(200);
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(meter->ReadData(*line), SUCCESS);
      // Whole tens of milliseconds: the step across 2^32 may be off by one count of 10 ms.
      EXPECT_NEAR(line->time, 250 * i, 10) << c.what << ", frame " << i;
    }
    meter->Close();
  }
}

TEST_F(ZephylMeterTest, ComputationWithItsRatioFloorAndTemperatureTable) {
  ZephylMeter* meter = Open(ConfigText(1, kSerial, true), "", false);
  ASSERT_NE(meter, nullptr);
  // Both channels share one reference per wavelength, hence 100 references for 200 signals.
  double signal[200], reference[100], out[200];
  int32_t map[200];
  for (int k = 0; k < 200; ++k) {
    signal[k] = 15000.0;
    map[k] = k < 100 ? 5 : 3;
  }
  for (double& r : reference) r = 30000.0;
  signal[3] = 0.0;    // no c light at all
  signal[104] = 1.0;  // ratio 1/30000, below the floor
  map[7] = 0;         // the c entry decides for both channels
  map[108] = 0;
  const double lnHalf = std::log(0.5) / kPathLength;
  // T = 25: between bins 20 and 30, half way: c correction 0.02, a correction 0.04.
  meter->ComputeAbsorb(100, out, signal, 25.0, reference, map);
  // The ratio is held at 1/2000 or above, so a signal of 0 gives ln(2000) / path length and not
  // infinity. The temperature correction is subtracted after that.
  EXPECT_NEAR(out[3], COffset(3) + std::log(2000.0) / kPathLength - 0.02, 1e-12);
  EXPECT_NEAR(out[104], AOffset(4) + std::log(2000.0) / kPathLength - 0.04, 1e-12);
  EXPECT_EQ(out[7], 0.0);
  EXPECT_EQ(out[107], 0.0);
  EXPECT_NEAR(out[108], AOffset(8) - lnHalf - 0.04, 1e-12) << "map[108] is not consulted";
  EXPECT_NEAR(out[50], COffset(50) - lnHalf - 0.02, 1e-12);
  // Below the first bin the line through the first two is extended: T = 5 -> c -0.005, a -0.01.
  meter->ComputeAbsorb(100, out, signal, 5.0, reference, map);
  EXPECT_NEAR(out[50], COffset(50) - lnHalf + 0.005, 1e-12);
  EXPECT_NEAR(out[150], AOffset(50) - lnHalf + 0.01, 1e-12);
  // The uncorrected form leaves out the offset but still subtracts the temperature correction.
  meter->ComputeUnCorrAbsorb(100, out, signal, 25.0, reference, map);
  EXPECT_NEAR(out[50], -lnHalf - 0.02, 1e-12);
  EXPECT_NEAR(out[150], -lnHalf - 0.04, 1e-12);
  EXPECT_EQ(out[7], 0.0);

  // Without bins no correction at all.
  source_->Close();
  meter = Open(ConfigText(1, kSerial, false), "", false);
  ASSERT_NE(meter, nullptr);
  meter->ComputeAbsorb(100, out, signal, 25.0, reference, map);
  EXPECT_NEAR(out[3], COffset(3) + std::log(2000.0) / kPathLength, 1e-12);
  EXPECT_NEAR(out[150], AOffset(50) - lnHalf, 1e-12);
}

TEST_F(ZephylMeterTest, CalibrateChangesOnlyTheWavelengthsTheMeterMeasures) {
  ZephylMeter* meter = Open(ConfigText(2), Capture(2, 8));
  ASSERT_NE(meter, nullptr);
  ASSERT_EQ(meter->Reset(), SUCCESS);
  int map[256] = {};
  meter->GetTraceMap(map);
  std::unique_ptr<ZephylMeterConfig> work;
  ASSERT_EQ(ZephylMeterConfig::New(work, 200, 100), SUCCESS);
  // The calibration works on a copy, so the meter's own configuration still computes with its old
  // offsets.
  ASSERT_EQ(meter->GetZephylConfig()->CopyConfig(*work), SUCCESS);
  ASSERT_EQ(work->Calibrate(meter, 4, 1, 0, map), SUCCESS);
  for (int w : {0, 2, 40}) {
    // The new offset equals ln(signal / reference) / path length, which brings the computed
    // absorption of this same light to zero.
    EXPECT_NEAR(work->traces[w].aOffset, std::log((10000.0 + w) / (30000.0 + w)) / kPathLength, 1e-12) << w;
    EXPECT_EQ(work->traces[w].cOffset, COffset(w)) << "attenuation not asked for";
  }
  for (int w : {1, 41, 99}) EXPECT_EQ(work->traces[w].aOffset, AOffset(w)) << "not measured: left alone";
  // Reset and the calls for 4 and 2 leave too little of the eight frames for the later call for 5.
  ASSERT_EQ(work->Calibrate(meter, 2, 0, 1, map), SUCCESS);
  EXPECT_NEAR(work->traces[2].cOffset, std::log(20002.0 / 30002.0) / kPathLength, 1e-12);
  // The capture is used up before the next calibration is.
  EXPECT_EQ(work->Calibrate(meter, 5, 0, 1, map), ERR_UNEXPECTED_EOF);
}

TEST_F(ZephylMeterTest, DepthCalibrateLearnsTheSkipFirst) {
  ZephylMeter* meter = Open(ConfigText(3), Capture(3, 10));
  ASSERT_NE(meter, nullptr);
  DPort* port = nullptr;
  ASSERT_EQ(meter->GetPort(port), SUCCESS);
  std::unique_ptr<ZephylMeterConfig> work;
  ASSERT_EQ(ZephylMeterConfig::New(work, 200, 100), SUCCESS);
  ASSERT_EQ(meter->GetZephylConfig()->CopyConfig(*work), SUCCESS);
  // Reset is not called first, so the frame layout has to be found from the port itself.
  ASSERT_EQ(work->DepthCalibrate(port, 5), SUCCESS);
  // The offset cancels the reading: offset + scale * 3.7 = 0, so the present depth becomes zero.
  EXPECT_NEAR(work->depthOffset, -(kDepthScale * 3.7), 1e-12);
}

TEST_F(ZephylMeterTest, WithoutAPortTheCalibrationsChangeNothing) {
  ZephylMeter* meter = Open(ConfigText(2), "", false);
  ASSERT_NE(meter, nullptr);
  ZephylMeterConfig* config = meter->GetZephylConfig();
  // Entry 0 is marked as measured, so wavelength 0 is one that a calibration with data would
  // change.
  int map[256] = {5};
  EXPECT_EQ(config->Calibrate(meter, 3, 1, 1, map), ERR_NOT_CONNECTED);
  EXPECT_EQ(config->traces[0].aOffset, AOffset(0));
  DPort* port = nullptr;
  meter->GetPort(port);
  EXPECT_EQ(config->DepthCalibrate(port, 5), ERR_NOT_CONNECTED);
  EXPECT_EQ(config->depthOffset, kDepthOffset);
  EXPECT_EQ(config->SetParams(port, 33, 9600), ERR_NOT_CONNECTED);
}

}  // namespace

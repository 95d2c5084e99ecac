// The display's hook for corrected values: the record itself until switched on, its corrected copy
// after, missing values as NaN (and as an empty channel value), and the captions.
#include "display/display_correction.h"

#include <cmath>

#include "core/source_line.h"
#include "display_info_test_util.h"
#include "input/ancillary_settings.h"
#include "processing/ts_table.h"
#include "pty_pair.h"

namespace display_info_test {
namespace {

// a440, c440, a715 measured; c715 left empty by the meter (map 0 among kinds).
class TwoWavelengths : public Source {
 public:
  TwoWavelengths() : Source("meter.dev", "COM1") {}
  int GetTraceCount() override { return 4; }
  int GetHeading(int index, std::string& text) override {
    static const char* const kNames[] = {"a440", "c440", "a715", "c715"};
    // Indexes outside the four traces are left to the base class.
    if (index < 0 || index >= 4) return Source::GetHeading(index, text);
    text = kNames[index];
    return 1;
  }
  // Same order as the names in GetHeading. The caller's array must have room for four values.
  int GetWavelengths(double* wavelengths) override {
    const double nm[] = {440.0, 440.0, 715.0, 715.0};
    std::copy(nm, nm + 4, wavelengths);
    return 1;
  }
  int GetTraceMap(int* map) override {
    const int kinds[] = {3, 5, 3, 0};
    // The whole map is cleared first, so entries past the fourth do not keep what the caller's
    // array held. Here the a traces have kind 3 and the measured c trace kind 5.
    std::fill(map, map + Source::kMaxTraces, 0);
    std::copy(kinds, kinds + 4, map);
    return 4;
  }
};

// Joins the main panel from InfoTest with a four-trace source and the correction under test. The
// tests set show and params, call Prepare, which checks the source and writes the captions, and
// then pass records to Shown.
class DisplayCorrectionTest : public InfoTest {
 protected:
  std::unique_ptr<SourceLine> Record(double extTemp) {
    auto line = SourceLine_New(4);
    line->status = 1;
    line->extTemp = extTemp;
    // The last value is the empty c715 place. Its 0.0 looks like a reading, and only the trace map
    // tells that it is none.
    const double values[] = {0.30, 0.80, 0.05, 0.0};
    std::copy(values, values + 4, line->values.begin());
    return line;
  }
  TwoWavelengths source_;
  DisplayCorrection correction_;
};

TEST_F(DisplayCorrectionTest, ShowsTheRecordItselfUntilSwitchedOn) {
  auto record = Record(12.0);
  std::string reason;
  EXPECT_TRUE(correction_.Prepare(source_, &reason));
  // Addresses are compared, not values: with the correction off, no copy is made.
  EXPECT_EQ(&correction_.Shown(*record), record.get());
  EXPECT_FALSE(Visible(PANEL_CORRECTED));
  EXPECT_EQ(Label(PANEL_CHANFRAME), "Channels");
}

TEST_F(DisplayCorrectionTest, CorrectsACopyWithTheMetersTemperature) {
  correction_.show = true;
  correction_.params.temperatureSource = TemperatureSource::kMeter;
  correction_.params.referenceTemperature = 20.0;
  correction_.params.salinity = 35.0;
  std::string reason;
  // Prepare must follow the settings above, as it decides whether Shown corrects at all.
  ASSERT_TRUE(correction_.Prepare(source_, &reason)) << reason;
  EXPECT_TRUE(Visible(PANEL_CORRECTED));
  EXPECT_EQ(Text(PANEL_CORRECTED), "Corrected values");
  EXPECT_EQ(Label(PANEL_CHANFRAME), "Channels: corrected values");

  auto record = Record(25.0);
  const SourceLine& shown = correction_.Shown(*record);
  // A different address means that the record, which is checked next, was left as it came.
  ASSERT_NE(&shown, record.get());
  EXPECT_EQ(record->values[0], 0.30) << "the record itself is not touched";
  TsCoefficients at440;
  std::string error;
  ASSERT_TRUE(TsTable::Shipped().At(440.0, &at440, &error));
  // The 5.0 is the record's 25.0 degrees less the reference of 20.0, and 35.0 is the salinity. The
  // a trace uses psiSa and the c trace below psiSc, while psiT serves both.
  EXPECT_NEAR(shown.values[0], 0.30 - (at440.psiT * 5.0 + at440.psiSa * 35.0), 1e-12);
  EXPECT_NEAR(shown.values[1], 0.80 - (at440.psiT * 5.0 + at440.psiSc * 35.0), 1e-12);
  EXPECT_TRUE(std::isnan(shown.values[3])) << "a place the meter left empty";
  EXPECT_EQ(shown.extTemp, 25.0);

  // No reading of the water's temperature: nothing can be corrected.
  const SourceLine& without = correction_.Shown(*Record(SOURCE_NO_TEMP));
  // The record passed in was a temporary and is gone by now, so what is read here has to be the
  // correction's own copy.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(without.values[i])) << i;
}

// The water of each bin from the thermosalinograph: its temperature and salinity while fresh; none
// (stale or missing) makes every corrected value missing, as process --ancillary does.
TEST_F(DisplayCorrectionTest, CorrectsWithTheThermosalinographsWaterAndMissesWithoutIt) {
  ScratchProgramDir home;
  correction_.show = true;
  correction_.params.temperatureSource = TemperatureSource::kAncillary;
  correction_.params.referenceTemperature = 20.0;
  // Zero on purpose: the 35.0 in the expected values further down can then come only from
  // SetWater, not from the parameters.
  correction_.params.salinity = 0.0;
  std::string reason;
  // Not before a thermosalinograph is set.
  EXPECT_FALSE(DisplayCorrection::Check(source_, correction_.params, &reason));
  EXPECT_NE(reason.find("no thermosalinograph is set"), std::string::npos) << reason;
  // Prepare refuses for the same reason as Check, and also puts the refusal on the panel.
  EXPECT_FALSE(correction_.Prepare(source_, &reason));
  EXPECT_EQ(Text(PANEL_CORRECTED), "Not corrected");
  AncillarySettings settings;
  settings.tsgPort = "COM3";
  // The settings object is not handed to the correction. Prepare finds the port through the saved
  // settings, so they must be written before the next call.
  ASSERT_TRUE(settings.WriteStartup());
  ASSERT_TRUE(correction_.Prepare(source_, &reason)) << reason;

  // The record has no temperature of its own, so a corrected value can rest only on the
  // thermosalinograph's water.
  auto record = Record(SOURCE_NO_TEMP);
  const SourceLine& before = correction_.Shown(*record);
  // Prepare succeeds without water. It is the values that stay missing until a reading comes.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(before.values[i])) << "no water yet, " << i;

  correction_.SetWater(true, 25.0, 35.0);
  TsCoefficients at440;
  std::string error;
  ASSERT_TRUE(TsTable::Shipped().At(440.0, &at440, &error));
  const SourceLine& shown = correction_.Shown(*record);
  EXPECT_NEAR(shown.values[0], 0.30 - (at440.psiT * 5.0 + at440.psiSa * 35.0), 1e-12);
  EXPECT_NEAR(shown.values[1], 0.80 - (at440.psiT * 5.0 + at440.psiSc * 35.0), 1e-12);

  // The same temperature and salinity as before, now flagged as not fresh. The flag alone must
  // make the values missing; the last good water is not used on.
  correction_.SetWater(false, 25.0, 35.0);
  const SourceLine& stale = correction_.Shown(*record);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isnan(stale.values[i])) << "stale water, " << i;
}

// A replay has no thermosalinograph: it shows its calibrated values, and the window says so.
TEST_F(DisplayCorrectionTest, AReplayIsNotCorrectedWithTheThermosalinographsWater) {
  ScratchProgramDir home;
  AncillarySettings settings;
  settings.tsgPort = "COM3";
  // With the port set, the refusal below cannot be the missing thermosalinograph and must come
  // from the source being a replay.
  ASSERT_TRUE(settings.WriteStartup());
  struct Replay : TwoWavelengths {
    // A capture file's name in place of the serial port is the one difference from the source that
    // can be corrected.
    Replay() { SetPortname("capture.raw"); }
  } replay;
  correction_.show = true;
  correction_.params.temperatureSource = TemperatureSource::kAncillary;
  std::string reason;
  EXPECT_FALSE(correction_.Prepare(replay, &reason));
  EXPECT_NE(reason.find("live run only"), std::string::npos) << reason;
  EXPECT_EQ(Text(PANEL_CORRECTED), "Not corrected");
}

TEST_F(DisplayCorrectionTest, ASourceThatCannotBeCorrectedSoShowsItsCalibratedValuesAndSaysSo) {
  correction_.show = true;
  correction_.params.scattering = ScatteringMethod::kProportional;
  correction_.params.referenceWavelength = 715.0;  // a715 has no c around it
  std::string reason;
  EXPECT_FALSE(correction_.Prepare(source_, &reason));
  EXPECT_NE(reason.find("no c is measured around the reference a trace a715"), std::string::npos) << reason;
  auto record = Record(12.0);
  // After a failed Prepare, Shown hands back the record itself although show is still true. The
  // panel therefore has to say that the values are not corrected.
  EXPECT_EQ(&correction_.Shown(*record), record.get());
  EXPECT_EQ(Text(PANEL_CORRECTED), "Not corrected");
  EXPECT_EQ(Label(PANEL_CHANFRAME), "Channels");
}

TEST_F(DisplayCorrectionTest, AMissingValueShowsNoNumber) {
  // Written straight to the display, with no correction prepared: an empty text for NaN is the
  // indicator's own rule.
  display_.UpdateValue(3, NAN);
  EXPECT_EQ(Text(kValues[3]), "");
  display_.UpdateValue(3, 0.5);
  EXPECT_EQ(Text(kValues[3]), "  0.5000");
}

}  // namespace
}  // namespace display_info_test

// RecordQc on short crafted recordings: each test's history across bins, the record-level tests, the
// combination into a trace's flag and the summary.
#include "processing/record_qc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/source.h"

namespace {

// One a and one c at the same wavelength, plus a place the meter does not measure.
TraceLayout Layout() {
  TraceLayout layout;
  layout.Add("a440", 440.0, TraceChannel::kAbsorption, true);
  layout.Add("c440", 440.0, TraceChannel::kAttenuation, true);
  layout.Add("a443", 443.0, TraceChannel::kAbsorption, false);
  return layout;
}

struct Step {
  int32_t time;
  double a, c;
};

class Recording {
 public:
  explicit Recording(QcContext context = QcContext(), QcThresholds thresholds = QcThresholds())
      : qc_(Layout(), thresholds, context) {}

  // Flags of one bin whose calibrated, corrected and T-S values are all a and c (a noise term keeps
  // the flat-line test quiet unless `steady`).
  std::vector<int> Bin(int32_t time, double a, double c, int* summary, double intTemp = 20.0, bool steady = false) {
    const double wobble = steady ? 0.0 : 0.0003 * (n_++ % 3);
    const double values[3] = {a + wobble, c + wobble, NAN};
    const double cAtA[3] = {c + wobble, NAN, NAN};
    std::vector<int> flags(3, -1);
    *summary = qc_.Evaluate(time, intTemp, values, values, values, cAtA, flags.data());
    return flags;
  }

 private:
  RecordQc qc_;
  int n_ = 0;
};

TEST(RecordQc, AQuietRecordingPassesOnceItsHistoryIsFull) {
  Recording recording;
  int summary = 0;
  std::vector<int> flags = recording.Bin(0, 0.2, 0.5, &summary);
  // Not yet measured: the spike test and the time step. Everything else passes.
  EXPECT_EQ(flags[0], kFlagPass);
  EXPECT_EQ(flags[2], kFlagMissing) << "a place the meter does not measure";
  EXPECT_EQ(summary, kFlagPass);
  for (int i = 1; i < 10; ++i) {
    flags = recording.Bin(i * 250, 0.2, 0.5, &summary);
    EXPECT_EQ(flags[0], kFlagPass) << i;
    EXPECT_EQ(flags[1], kFlagPass) << i;
    EXPECT_EQ(summary, kFlagPass) << i;
  }
}

TEST(RecordQc, ASpikeIsJudgedAgainstTheBinsBefore) {
  Recording recording;
  int summary = 0;
  for (int i = 0; i < 6; ++i) recording.Bin(i * 250, 0.2, 0.5, &summary);
  std::vector<int> flags = recording.Bin(1500, 0.28, 0.5, &summary);
  EXPECT_EQ(flags[0], kFlagSuspect);
  EXPECT_EQ(flags[1], kFlagPass);
  EXPECT_EQ(summary, kFlagSuspect);
  flags = recording.Bin(1750, 0.2, 1.3, &summary);
  EXPECT_EQ(flags[1], kFlagFail) << "c jumps by 0.8";
  EXPECT_EQ(flags[0], kFlagPass) << "the earlier spike does not move the median of five";
  EXPECT_EQ(summary, kFlagFail);
}

TEST(RecordQc, AFlatLineIsSuspectThenFails) {
  QcThresholds thresholds;
  thresholds.flatSuspectBins = 3;
  thresholds.flatFailBins = 5;
  Recording recording(QcContext(), thresholds);
  int summary = 0;
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(recording.Bin(i * 250, 0.2, 0.5, &summary, 20.0, true)[0]);
  EXPECT_EQ(seen, (std::vector<int>{kFlagPass, kFlagPass, kFlagSuspect, kFlagSuspect, kFlagFail, kFlagFail}));
  EXPECT_EQ(recording.Bin(1500, 0.21, 0.5, &summary, 20.0, true)[0], kFlagPass) << "the value moves: a new run";
}

TEST(RecordQc, AbsorptionAboveAttenuationFailsWhenItPersists) {
  QcThresholds thresholds;
  thresholds.acFailBins = 3;
  Recording recording(QcContext(), thresholds);
  int summary = 0;
  recording.Bin(0, 0.20, 0.50, &summary);
  std::vector<int> seen;
  for (int i = 1; i <= 4; ++i) seen.push_back(recording.Bin(i * 250, 0.53, 0.50, &summary)[0]);
  EXPECT_EQ(seen, (std::vector<int>{kFlagSuspect, kFlagSuspect, kFlagFail, kFlagFail}));
  EXPECT_EQ(summary, kFlagFail);
}

TEST(RecordQc, LostRecordsAndTheTemperatureTableFlagTheWholeRecord) {
  QcContext context;
  context.recordsPerBin = 2;
  context.haveTempTable = true;
  context.tempTableLow = 8.2;
  context.tempTableHigh = 30.1;
  Recording recording(context);
  int summary = 0;
  recording.Bin(0, 0.2, 0.5, &summary);
  recording.Bin(200, 0.2, 0.5, &summary);
  std::vector<int> flags = recording.Bin(500, 0.2, 0.5, &summary);  // one record of 100 ms lost
  EXPECT_EQ(flags[0], kFlagSuspect);
  EXPECT_EQ(flags[1], kFlagSuspect);
  EXPECT_EQ(flags[2], kFlagMissing);
  EXPECT_EQ(summary, kFlagSuspect);
  EXPECT_EQ(recording.Bin(700, 0.2, 0.5, &summary)[1], kFlagPass);
  flags = recording.Bin(900, 0.2, 0.5, &summary, 33.0);  // warmer than the table's last bin
  EXPECT_EQ(flags[0], kFlagSuspect);
  EXPECT_EQ(summary, kFlagSuspect);
  EXPECT_EQ(recording.Bin(1100, 0.2, 0.5, &summary, SOURCE_NO_TEMP)[1], kFlagPass) << "no reading: not judged";
}

TEST(RecordQc, MissingValuesAreNineAndTheSummaryOfNothingIsMissing) {
  const TraceLayout layout = Layout();
  RecordQc qc(layout, QcThresholds(), QcContext());
  const double none[3] = {NAN, NAN, NAN};
  int flags[3] = {};
  EXPECT_EQ(qc.Evaluate(0, 20.0, none, none, none, none, flags), kFlagMissing);
  EXPECT_EQ(flags[0], kFlagMissing);
  EXPECT_EQ(flags[1], kFlagMissing);
  // One trace judged and one missing: the judged one decides.
  const double half[3] = {0.2, NAN, NAN};
  EXPECT_EQ(qc.Evaluate(250, 20.0, half, half, half, none, flags), kFlagPass);
  EXPECT_EQ(flags[1], kFlagMissing);
}

}  // namespace

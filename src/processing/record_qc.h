// RecordQc: the quality flags of one recording, record after record. It keeps what the tests of
// quality_flags.h need from the bins before (the last values of each trace for the spike test, the
// flat-line and a-above-c runs, the shortest time step) and combines each trace's test results into
// its flag, and the traces' flags into the record's summary flag.
//
// Per trace: a missing value (a trace the meter did not measure, a value that is not finite, one the
// correction could not compute) is 9 and no other test is made. Otherwise the worst of: gross range
// and spike on the corrected value, flat line on the meter's calibrated value (a stuck detector),
// absorption above attenuation (a traces, on the values after the temperature-salinity step, c read at
// the a trace's wavelength), and the two tests of the record as a whole: records lost inside the bin
// and the internal temperature outside the configuration's correction table.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/quality_flags.h"
#include "processing/trace_layout.h"

// What the record-level tests know of the recording.
struct QcContext {
  int recordsPerBin = 1;  // meter records averaged into one bin of the file (its acquisition bin size)
  bool haveTempTable = false;
  double tempTableLow = 0.0;  // degrees C: first and last bin of the temperature-correction table
  double tempTableHigh = 0.0;
};

class RecordQc {
 public:
  RecordQc(const TraceLayout& layout, const QcThresholds& thresholds, const QcContext& context);

  // Flags one record. `timeMs` and `intTemp` are the record's time and internal temperature (not a
  // number or -100 when there is no reading); the arrays hold one entry per trace as CorrectionPlan
  // gives them. Fills `flags` (one per trace) and returns the record's summary flag.
  int Evaluate(int32_t timeMs, double intTemp, const double* calibrated, const double* corrected, const double* ts,
               const double* cAtA, int* flags);

 private:
  struct History {
    // The last valid corrected values, in a ring (the spike test's median needs no order).
    std::vector<double> recent;
    std::size_t filled = 0;
    std::size_t next = 0;
    double runStart = 0.0;  // flat line: the first value of the current run
    int sameRun = 0;
    int aboveRun = 0;  // bins in a row with a above c
  };
  int RecordFlag(int32_t timeMs, double intTemp);

  TraceLayout layout_;
  QcThresholds thresholds_;
  QcContext context_;
  std::vector<History> history_;
  bool haveTime_ = false;
  int32_t lastTime_ = 0;
  double shortest_ = 0.0;
};

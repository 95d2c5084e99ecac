/*
 * Judges each record's corrected values against thresholds and against what earlier records left
 * behind, giving one flag per trace and a summary flag. Evaluate must see the records in file
 * order, once each, since every call advances the stored time and the traces' histories.
 */
#include "processing/record_qc.h"

#include <algorithm>
#include <cmath>

#include "core/source.h"

RecordQc::RecordQc(const TraceLayout& layout, const QcThresholds& thresholds, const QcContext& context)
    : layout_(layout), thresholds_(thresholds), context_(context), history_(static_cast<std::size_t>(layout.Count())) {
  // The ring's length is spikeWindow cut to a whole number; Evaluate writes into it
  // unconditionally, so it must be at least 1.
  for (History& history : history_) history.recent.assign(static_cast<std::size_t>(thresholds.spikeWindow), 0.0);
}

int RecordQc::RecordFlag(int32_t timeMs, double intTemp) {
  int lost = kFlagNotEvaluated;
  if (haveTime_) {
    // Subtracting as doubles avoids int32_t overflow when the two times lie far apart.
    const double interval = static_cast<double>(timeMs) - static_cast<double>(lastTime_);
    if (interval > 0.0) {
      // Updated before the test, so a new shortest step counts as its own reference. With steps of
      // 250 then 275 ms and 10 records per bin, 25 / 25 = 1 record is lost.
      if (shortest_ <= 0.0 || interval < shortest_) shortest_ = interval;
      lost = FlagLostRecords(interval, shortest_, context_.recordsPerBin, thresholds_);
    } else {
      // Time went back (a new run appended to the file): the step is learnt again.
      shortest_ = 0.0;
    }
  }
  haveTime_ = true;
  lastTime_ = timeMs;
  const double temp = intTemp == SOURCE_NO_TEMP ? NAN : intTemp;
  const int table = FlagTemperatureTable(temp, context_.haveTempTable, context_.tempTableLow, context_.tempTableHigh);
  return WorseFlag(lost, table);
}

namespace {

// The tests of a present value give 1 pass, 2 not evaluated, 3 suspect or 4 fail. Among these the
// worse flag (WorseFlag) is the larger once "not evaluated" counts as 0: the worst of several is then
// their maximum, which costs no table.
int Severity(int flag) { return flag == kFlagNotEvaluated ? 0 : flag; }
int FlagOfSeverity(int severity) { return severity == 0 ? kFlagNotEvaluated : severity; }

}  // namespace

int RecordQc::Evaluate(int32_t timeMs, double intTemp, const double* calibrated, const double* corrected,
                       const double* ts, const double* cAtA, int* flags) {
  const int recordSeverity = Severity(RecordFlag(timeMs, intTemp));
  // Missing ranks lowest, so the summary stays 9 only when no trace has a value.
  int summary = kFlagMissing;
  for (std::size_t k = 0; k < history_.size(); ++k) {
    History& history = history_[k];
    const double value = corrected[k];
    if (FlagMissingValue(value) == kFlagMissing) {
      flags[k] = kFlagMissing;
      // The trace's history stays untouched, so runs continue across the gap.
      continue;
    }
    int severity = std::max(recordSeverity, Severity(FlagGrossRange(value, thresholds_)));
    const std::size_t window = history.recent.size();
    // Tested before the value enters the ring, which keeps it out of its own median.
    severity = std::max(
        severity, Severity(FlagSpike(value, history.recent.data(), static_cast<int>(history.filled), thresholds_)));
    history.recent[history.next] = value;
    history.next = history.next + 1 == window ? 0 : history.next + 1;
    if (history.filled < window) ++history.filled;

    // Compared with the run's first value, not the previous one, so slow drift ends a run: at
    // tolerance 0.000005, the values 0, 0.000002, 0.000004 form a run and 0.000006 starts another.
    if (history.sameRun > 0 && std::fabs(calibrated[k] - history.runStart) <= thresholds_.flatTolerance) {
      ++history.sameRun;
    } else {
      history.runStart = calibrated[k];
      history.sameRun = 1;
    }
    severity = std::max(severity, Severity(FlagFlatLine(history.sameRun, thresholds_)));

    if (layout_.channels[k] == TraceChannel::kAbsorption) {
      severity = std::max(severity, Severity(FlagAboveAttenuation(ts[k], cAtA[k], thresholds_, &history.aboveRun)));
    }
    flags[k] = FlagOfSeverity(severity);
    summary = WorseFlag(summary, flags[k]);
  }
  return summary;
}
